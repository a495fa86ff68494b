# shellcheck shell=bash
# plant_host DIR DEBS PORT MARK: makes DIR a layer over / that stands for a
# host where the project is installed and in use, for check-packages.sh to
# run its trials over (sourced by it): each package of the folder DEBS that
# the host has not installed itself, installed (its files, dpkg's entry and
# files, with its maintainer scripts); configuration, state, logs, lock
# files and record queues of the libraries; and the module registered, as
# the record of the servers names it, in sfcb under /usr and in OpenPegasus
# under /opt/hostpegasus, whose tools, if they ran, would append their
# command line to the file MARK and connect to the port PORT of the host's
# loopback.
plant_host() {
    local dir=$1 debs=$2 port=$3 mark=$4 deb package file tool
    mkdir -p "$dir/var/lib/dpkg/info" "$dir/scripts"
    # dpkg's status: the host's, and the entries of the packages planted.
    cp /var/lib/dpkg/status "$dir/var/lib/dpkg/status"
    for deb in "$debs"/*.deb; do
        package=$(dpkg-deb -f "$deb" Package)
        [ ! -e "/var/lib/dpkg/info/$package.list" ] || continue
        dpkg-deb -x "$deb" "$dir"
        dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' -e 's|^$|/.|' \
            >"$dir/var/lib/dpkg/info/$package.list"
        dpkg-deb -e "$deb" "$dir/scripts/$package"
        rm "$dir/scripts/$package/control"
        for file in "$dir/scripts/$package"/*; do
            mv "$file" "$dir/var/lib/dpkg/info/$package.${file##*/}"
        done
        { echo "Package: $package"
          echo "Status: install ok installed"
          dpkg-deb -f "$deb" | grep -v '^Package:'
          echo; } >>"$dir/var/lib/dpkg/status"
    done
    rm -rf "$dir/scripts"

    mkdir -p "$dir/var/lib/tarnell" "$dir/var/log/tarnell" "$dir/run/tarnell" "$dir/run/lock"
    echo "the host's own log" >"$dir/var/log/tarnell/TARNELLlog.txt"
    : >"$dir/StorLock512"
    : >"$dir/run/tarnell/StorLock512"
    : >"$dir/run/lock/StorShMem-512"
    printf '%s\n' "sfcb /usr -" "pegasus /opt/hostpegasus /opt/hostpegasus/home" \
        >"$dir/var/lib/tarnell/krnacim-servers"

    # The servers, whose tools call out to the host.
    mkdir -p "$dir/usr/sbin" "$dir/etc/sfcb" "$dir/var/lib/sfcb/registration" "$dir/usr/lib/cmpi" \
        "$dir/opt/hostpegasus/bin" "$dir/opt/hostpegasus/home"
    printf 'providerDirs: /usr/lib/sfcb /usr/lib/cmpi /usr/lib/x86_64-linux-gnu/tarnell\n' >"$dir/etc/sfcb/sfcb.cfg"
    echo "KRNA_StorageVolume" >"$dir/var/lib/sfcb/registration/providerRegister"
    printf '#!/bin/bash\necho "$0 $*" >>%q\nexec 3<>/dev/tcp/127.0.0.1/%s\n' "$mark" "$port" >"$dir/usr/sbin/sfcbd"
    chmod 755 "$dir/usr/sbin/sfcbd"
    for tool in sfcbstage sfcbunstage sfcbrepos; do
        cp "$dir/usr/sbin/sfcbd" "$dir/usr/sbin/$tool"
    done
    for tool in cimserver cimmof cimprovider cimcli cimconfig; do
        cp "$dir/usr/sbin/sfcbd" "$dir/opt/hostpegasus/bin/$tool"
    done
    echo "providerDir=lib:/usr/lib/x86_64-linux-gnu/tarnell" >"$dir/opt/hostpegasus/home/cimserver_planned.conf"
}
