// What a description needs to know of a form class: its name, the fields that refer to its
// components and the handler methods its events may name. A form class describes itself once:
//
//   const TFormClass& TfrmMain::Class()
//   {
//       static const TFormClass info{"TfrmMain", {Field("lvVMs", &TfrmMain::lvVMs)},
//                                    {Method("btnExitClick", &TfrmMain::btnExitClick)}};
//       return info;
//   }
#pragma once

#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace components {

class TComponent;

struct TFormClass
{
    struct Field
    {
        std::string name;
        // Stores the component in the field; false when its class does not fit the field.
        std::function<bool(TComponent& form, TComponent& component)> assign;
    };
    struct Method
    {
        std::string name;
        // The method bound to a form instance, as the event type it fits (TNotifyEvent, ...).
        std::function<std::any(TComponent& form)> bind;
    };

    std::string name;
    std::vector<Field> fields;
    std::vector<Method> methods;
};

// A form's member that points to a component of a class.
template <typename Form, typename Component> using ComponentMember = Component* Form::*;

template <typename Form, typename Component>
TFormClass::Field Field(std::string name, ComponentMember<Form, Component> member)
{
    return {std::move(name), [member](TComponent& form, TComponent& component) {
                auto* typed = dynamic_cast<Component*>(&component);
                if (!typed)
                    return false;
                static_cast<Form&>(form).*member = typed;
                return true;
            }};
}

// A handler method, bound to the form as the event type of its parameters (a TNotifyEvent for
// (TObject*), a key event for (TObject*, TWord&, TShiftState), ...).
template <typename Form, typename... Args>
TFormClass::Method Method(std::string name, void (Form::*method)(Args...))
{
    return {std::move(name), [method](TComponent& form) {
                auto* self = &static_cast<Form&>(form);
                return std::any(std::function<void(Args...)>([self, method](Args... args) {
                    (self->*method)(std::forward<Args>(args)...);
                }));
            }};
}

} // namespace components
