# Sourced by the scripts that run the project inside a root: bind mounts made into it with `bind
# FROM TO`, undone in reverse order when the script exits.
mounts=()
unmount_all() {
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" || true; done
}
trap unmount_all EXIT
bind() {
  mkdir -p "$2"
  mount --bind "$1" "$2"
  mounts+=("$2")
}
