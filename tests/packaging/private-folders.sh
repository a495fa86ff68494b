# shellcheck shell=bash
# Sourced by check-packages.sh, in a mount namespace of the lane's own: the
# host's folders of the packages made the lane's own, so that its builds and
# trials cannot change the host's, and what the host's programs do there
# meanwhile (a CIM server writing its logs) is not seen by the lane; what
# the lane wrote there is then named. check-isolation.sh tests it through
# check-packages.sh --isolation.
#   private_folders_make DIR
#       DIR: an empty folder of the lane's, where a file system of the
#       namespace's own is mounted to hold what the lane writes. A folder
#       that the host has gets a fresh empty one (root's, mode 0755) mounted
#       over it; where the host has none, the folder above it is mounted
#       over with an overlay of itself whose upper layer is in DIR, so that
#       a folder made there is the lane's alone (what is mounted below that
#       folder above is not seen in the namespace). Before that, the host's
#       dpkg database is mounted, read-only, at DIR/dpkg, where it stays as
#       the host has it (an overlay of /var/lib can go on showing a file of
#       it that the host has replaced since). Refuses, saying so, in the
#       mount namespace of the process that started the script: the mounts
#       would hide the host's folders from the host's own programs.
#   private_folders_written
#       prints, once each and sorted, each path that the lane made, changed
#       or removed in those folders: whatever lies in a fresh folder, the
#       fresh folder itself when its owner or mode changed, and whatever
#       the upper layer holds at a folder's name (a removal there is a
#       whiteout).
private_folders=(/var/log/tarnell /var/lib/tarnell /etc/tarnell /run/tarnell)
private_dir=

private_folders_make() {
    local folder above ours parents
    ours=$(readlink /proc/self/ns/mnt) parents=$(readlink "/proc/$PPID/ns/mnt")
    if [ -z "$ours" ] || [ -z "$parents" ] || [ "$ours" = "$parents" ]; then
        echo "the host's folders of the packages are made private only in a mount namespace of the lane's own" >&2
        return 1
    fi
    private_dir=$1
    mount -t tmpfs -o mode=0700 tmpfs "$private_dir" &&
        mkdir "$private_dir/dpkg" && mount --bind /var/lib/dpkg "$private_dir/dpkg" &&
        mount -o remount,bind,ro "$private_dir/dpkg" || return 1
    for folder in "${private_folders[@]}"; do
        if [ -d "$folder" ]; then
            mkdir -p "$private_dir/fresh$folder" && chmod 0755 "$private_dir/fresh$folder" &&
                mount --bind "$private_dir/fresh$folder" "$folder" || return 1
        else
            above=${folder%/*}
            # The upper layer's folder gives the overlay its owner and mode.
            # (A user's own namespace cannot give it the host's root: it
            # stays the user's there.)
            mkdir -p "$private_dir/upper$above" "$private_dir/work$above" &&
                chmod --reference="$above" "$private_dir/upper$above" || return 1
            chown --reference="$above" "$private_dir/upper$above" 2>/dev/null
            mount -t overlay overlay \
                -o "lowerdir=$above,upperdir=$private_dir/upper$above,workdir=$private_dir/work$above" "$above" ||
                return 1
        fi
    done
}

private_folders_written() {
    local folder layer
    [ -n "$private_dir" ] || return 0
    for folder in "${private_folders[@]}"; do
        layer=$private_dir/fresh$folder
        if [ -d "$layer" ]; then
            [ "$(stat -c '%u %g %a' "$layer")" = "0 0 755" ] || echo "$folder"
            find "$layer" -mindepth 1 -printf "$folder/%P\n"
        else
            layer=$private_dir/upper$folder
            if [ -e "$layer" ] || [ -L "$layer" ]; then
                echo "$folder"
                find "$layer" -mindepth 1 -printf "$folder/%P\n" 2>/dev/null
            fi
        fi
    done | sort -u
}
