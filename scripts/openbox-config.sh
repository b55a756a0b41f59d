#!/bin/sh
# Prints the window manager's configuration that the tests and the soak run openbox with, made
# from the release's stock one so that everything else follows the release.
# Usage: scripts/openbox-config.sh stock|without-keys|focus-only
#   stock         as installed: a press in a window focuses and raises it through a grab of
#                 openbox's own, and it keeps some keys (Alt+Escape, among others) for itself
#   without-keys  the stock one less its key bindings: every key a test types reaches the window
#                 under test
#   focus-only    also one desktop and, of the mouse bindings, only a press in a window focusing
#                 and raising it: the stock frame bindings lower, unfocus or open openbox's menu on
#                 a press that lands on a border, and the wheel over the desktop changes desktops,
#                 none of which the program has a part in
set -eu
stock=/etc/xdg/openbox/rc.xml

# Replaces what an element of the stock configuration holds (each element's tags on lines of
# their own there); fails where the stock configuration has no such element.
replace() {
  grep -q "<$1>" "$stock" && grep -q "</$1>" "$stock" ||
    { echo "openbox's stock configuration has no <$1>" >&2; exit 1; }
  printf '/<%s>/,/<\\/%s>/c\\\n  <%s>%s</%s>\n' "$1" "$1" "$1" "$2" "$1"
}

focus_and_raise=''
for button in Left Middle Right; do
  focus_and_raise="$focus_and_raise<mousebind button=\"$button\" action=\"Press\"><action name=\"Focus\"/><action name=\"Raise\"/></mousebind>"
done

case "${1:-}" in
  stock) cat "$stock" ;;
  without-keys)
    keys=$(replace keyboard '')
    sed "$keys" "$stock"
    ;;
  focus-only)
    keys=$(replace keyboard '')
    mouse=$(replace mouse "<context name=\"Client\">$focus_and_raise</context>")
    desktops=$(replace desktops '<number>1</number>')
    sed -e "$keys" -e "$mouse" -e "$desktops" "$stock"
    ;;
  *) echo "usage: $0 stock|without-keys|focus-only" >&2; exit 2 ;;
esac
