#!/bin/bash
# hide-project.sh PACKAGE...: run as root in a chroot of a writable overlay
# of a host's /, by check-packages.sh, to make the layer that its trials
# see the host through. Removes in the overlay, as on a host that never had
# them, what the project's packages (the names given) and their programs
# leave on a host, and the CIM servers that the trials' stand-ins stand for;
# nothing of it is run. Links are followed inside the chroot alone
# (/var/lock is the absolute link /run/lock).
set -eu
shopt -s nullglob dotglob

# The packages' files and links, then their folders that are left empty,
# deepest first, as a purge removes them; then dpkg's files of each package
# (its lists and maintainer scripts), and their entries in dpkg's status
# and in apt's marks of what was installed on its own.
info=/var/lib/dpkg/info
for package; do
    if [ -f "$info/$package.list" ]; then
        while IFS= read -r path; do
            [ -d "$path" ] && [ ! -L "$path" ] || rm -f -- "$path"
        done <"$info/$package.list"
        sort -r "$info/$package.list" | while IFS= read -r path; do
            [ ! -d "$path" ] || [ -L "$path" ] || rmdir -- "$path" 2>/dev/null || true
        done
    fi
    rm -f -- "$info/$package".*
done
for file in /var/lib/dpkg/status /var/lib/apt/extended_states; do
    [ -f "$file" ] || continue
    awk -v packages=" $* " 'BEGIN { RS = ""; ORS = "\n\n" }
        !($1 == "Package:" && index(packages, " " $2 " "))' "$file" >"$file.new"
    mv -- "$file.new" "$file"
done

# What the packages and the libraries make beside their files: the
# configuration, the state (with the record of the servers the module is
# registered in, and the copy of krnacim-register kept for them), the logs,
# the lock files and record queues in /, and /run, empty as after a boot
# (the lock files and record queues in /run/tarnell and /var/lock with it).
rm -rf /etc/tarnell /var/lib/tarnell /var/log/tarnell /StorLock* /StorShMem* /run/*

# The CIM servers that the stand-ins stand for, installed under /usr: sfcb's
# and OpenPegasus's tools, sfcb's configuration, repository, schema and
# provider folders, OpenPegasus's home as the stand-in has it.
for bin in /usr/bin /usr/sbin; do
    rm -f "$bin"/sfcb* "$bin"/cimserver "$bin"/cimmof "$bin"/cimprovider "$bin"/cimcli "$bin"/cimconfig
done
rm -rf /etc/sfcb /var/lib/sfcb /usr/share/sfcb /usr/lib/sfcb /usr/lib/cmpi /var/lib/pegasus
