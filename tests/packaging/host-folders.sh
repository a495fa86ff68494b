# Sourced by check-packages.sh (bash): the host's folders of the packages,
# which the lane (its builds of the packages and its trials) leaves as it
# found them; check-host-folders.sh tests it.
#   host_folders_state [ROOT]
#       prints what lies in those folders under ROOT (the host's / by
#       default), sorted: a line for each entry (the folder too), its path,
#       a tab, then its type, owner and mode and, for a file, its size and
#       the sha256 of its bytes; "<folder><tab>missing" for a missing one.
#   host_folders_changed BEFORE [ROOT]
#       prints, once each, the paths whose line differs between BEFORE (a
#       state printed earlier) and now: changed, made or removed. Times are
#       not compared: a file read, or a folder looked into, is unchanged.
host_folders=(/var/log/tarnell /var/lib/tarnell /etc/tarnell /run/tarnell)

host_folders_state() {
    local root=${1:-} folder path what
    for folder in "${host_folders[@]}"; do
        if [ ! -e "$root$folder" ] && [ ! -L "$root$folder" ]; then
            printf '%s\tmissing\n' "$folder"
            continue
        fi
        find "$root$folder" -printf '%p\t%y %u %m %s\n' | while IFS=$'\t' read -r path what; do
            case ${what%% *} in
            f) what+=" $(sha256sum <"$path" | cut -d ' ' -f 1)" ;;
            *) what=${what% *} ;; # (a folder's size is its file system's)
            esac
            printf '%s\t%s\n' "${path#"$root"}" "$what"
        done
    done | sort
}

host_folders_changed() {
    comm -3 <(printf '%s\n' "$1") <(host_folders_state "${2:-}") | sed 's/^\t//' | cut -f 1 | sort -u
}
