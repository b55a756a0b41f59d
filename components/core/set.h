// A set of the values of a small enumeration, kept as bits.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace components {

// Each member is the bit at its enumerator's value: akRight, with value 2, is 1 << 2 = 4, and
// akLeft with akRight is 5. Values must lie in 0 to 31, the width of the shifted word. Including a
// member twice changes nothing.
template <typename Enum> class TSet
{
public:
    using Member = Enum;

    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<Enum> members)
    {
        for (Enum member : members)
            Include(member);
    }

    constexpr bool Contains(Enum member) const { return (bits_ & Bit(member)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr void Include(Enum member) { bits_ |= Bit(member); }
    constexpr void Exclude(Enum member) { bits_ &= ~Bit(member); }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr std::uint32_t Bit(Enum member)
    {
        return std::uint32_t{1} << static_cast<unsigned>(member);
    }

    std::uint32_t bits_ = 0;
};

} // namespace components
