# What check-register.sh and check-packages.sh share; sourced. The stand-in
# CIM servers of standins/ installed in a folder, with a small CIM schema.
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The stand-ins' shared part, named for them (they find it on their own
# where the environment does not reach, as in a chroot).
export STANDIN_LIB=$fixtures/standins/standin-lib.sh

# make_schema DIR DEPLOY: a CIM schema 2.49 in DIR of the classes that the
# class files in DEPLOY name, one file each (CIM_PortController under
# CIM_Controller), included by cim_schema_2.49.0.mof as the DMTF's is, and
# DIR/interop.mof, which includes all but those two (the interop namespace
# of OpenPegasus lacks them), by absolute path.
make_schema() {
    local dir=$1 deploy=$2 class needed
    mkdir -p "$dir/Core" "$dir/Device"
    needed=$( (sed -n 's/^class .*: *\([A-Za-z_0-9]*\).*/\1/p' "$deploy"/krnacim.mof "$deploy"/krnacim-interop.mof
               grep -oh '[A-Za-z_0-9]* REF ' "$deploy"/krnacim.mof "$deploy"/krnacim-interop.mof | cut -d' ' -f1) |
              grep '^CIM_' | grep -vx CIM_ElementFRU | sort -u)
    for class in $needed; do
        case $class in
        CIM_Controller | CIM_PortController) continue ;;
        esac
        printf 'class %s\n{\n};\n' "$class" >"$dir/Core/$class.mof"
    done
    printf 'class CIM_Controller\n{\n};\n' >"$dir/Device/CIM_Controller.mof"
    printf 'class CIM_PortController : CIM_Controller\n{\n};\n' >"$dir/Device/CIM_PortController.mof"
    (cd "$dir" && for class in Core/*.mof; do printf '#pragma include ("%s")\n' "$class"; done) >"$dir/core.list"
    sed "s|(\"|(\"$dir/|" "$dir/core.list" >"$dir/interop.mof"
    { cat "$dir/core.list"; printf '#pragma include ("Device/%s.mof")\n' CIM_Controller CIM_PortController; } \
        >"$dir/cim_schema_2.49.0.mof"
    rm "$dir/core.list"
}

# stand_in TOOL-FILE BIN-DIR NAME...: the stand-ins' links.
stand_in() {
    local file=$1 bin=$2 name
    shift 2
    mkdir -p "$bin"
    for name in "$@"; do
        ln -s "$fixtures/standins/$file" "$bin/$name"
    done
}

# install_sfcb PREFIX SCHEMA: sfcb under PREFIX (its files under /etc and
# /var for /usr) with the schema and a first repository.
install_sfcb() {
    local prefix=$1 schema=$2 etc=$1/etc var=$1/var
    if [ "$prefix" = /usr ]; then
        etc=/etc var=/var
    fi
    stand_in sfcb-tool "$prefix/bin" sfcbstage sfcbunstage sfcbrepos
    mkdir -p "$etc/sfcb" "$var/lib/sfcb/stage/mofs" "$var/lib/sfcb/stage/regs" "$prefix/share/sfcb/CIM"
    printf 'httpPort: 5988\nproviderDirs: /usr/lib/sfcb /usr/lib/cmpi\n' >"$etc/sfcb/sfcb.cfg"
    cp -r "$schema/." "$prefix/share/sfcb/CIM/"
    cp "$schema/cim_schema_2.49.0.mof" "$prefix/share/sfcb/CIM/CIM_Schema.mof"
    "$prefix/bin/sfcbrepos" -f
}

# install_pegasus PREFIX SCHEMA [full]: OpenPegasus under PREFIX, running
# (PEGASUS_HOME names its home), with the schema in root/krna and its
# interop classes in root/PG_InterOp, with or without ("full" or not)
# CIM_Controller and CIM_PortController.
install_pegasus() {
    local prefix=$1 schema=$2 interop=$2/interop.mof
    [ "${3:-}" = full ] && interop=$2/cim_schema_2.49.0.mof
    stand_in pegasus-tool "$prefix/bin" cimserver cimmof cimprovider cimcli cimconfig
    mkdir -p "$PEGASUS_HOME"
    "$prefix/bin/cimserver" &&
        "$prefix/bin/cimconfig" -s providerDir=lib -p &&
        (cd "$schema" && "$prefix/bin/cimmof" -n root/PG_InterOp "$interop") &&
        (cd "$schema" && "$prefix/bin/cimmof" -n root/krna cim_schema_2.49.0.mof)
}
