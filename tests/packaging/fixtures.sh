# What check-register.sh and check-packages.sh share; sourced. The stand-in
# CIM servers of standins/ installed in a folder, with a small CIM schema.
fixtures=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The stand-ins' shared part, named for them (they find it on their own
# where the environment does not reach, as in a chroot).
export STANDIN_LIB=$fixtures/standins/standin-lib.sh

# make_schema DIR DEPLOY: a CIM schema 2.49 in DIR of the classes that the
# class files in DEPLOY name, one file each (CIM_PortController under
# CIM_Controller), and the classes of a subscription with the properties
# the documents' commands set, included by cim_schema_2.49.0.mof as the
# DMTF's is, and DIR/interop.mof, which includes the classes of the class
# files but those two (the interop namespace of OpenPegasus lacks them), by
# absolute path.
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
    mkdir -p "$dir/Event"
    local keys='    [Key] string SystemCreationClassName;\n    [Key] string SystemName;\n    [Key] string CreationClassName;\n    [Key] string Name;\n'
    printf "class CIM_IndicationFilter\n{\n$keys    string Query;\n    string QueryLanguage;\n    string SourceNamespace;\n};\n" \
        >"$dir/Event/CIM_IndicationFilter.mof"
    printf "class CIM_ListenerDestination\n{\n$keys    uint16 PersistenceType;\n    string Destination;\n};\n" \
        >"$dir/Event/CIM_ListenerDestination.mof"
    printf 'class CIM_ListenerDestinationCIMXML : CIM_ListenerDestination\n{\n};\n' \
        >"$dir/Event/CIM_ListenerDestinationCIMXML.mof"
    printf '%s\n' 'class CIM_IndicationSubscription' '{' '    [Key] CIM_IndicationFilter REF Filter;' \
        '    [Key] CIM_ListenerDestination REF Handler;' '    uint16 SubscriptionState;' '};' \
        >"$dir/Event/CIM_IndicationSubscription.mof"
    (cd "$dir" && for class in Core/*.mof; do printf '#pragma include ("%s")\n' "$class"; done) >"$dir/core.list"
    sed "s|(\"|(\"$dir/|" "$dir/core.list" >"$dir/interop.mof"
    { cat "$dir/core.list"
      printf '#pragma include ("Device/%s.mof")\n' CIM_Controller CIM_PortController
      printf '#pragma include ("Event/%s.mof")\n' CIM_IndicationFilter CIM_ListenerDestination \
          CIM_ListenerDestinationCIMXML CIM_IndicationSubscription; } >"$dir/cim_schema_2.49.0.mof"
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
# /var for /usr) with its provider folders PREFIX/lib/sfcb and
# PREFIX/lib/cmpi, which sfcb.cfg names, the schema, its own interop
# namespace staged and a first repository.
install_sfcb() {
    local prefix=$1 schema=$2 etc=$1/etc var=$1/var
    if [ "$prefix" = /usr ]; then
        etc=/etc var=/var
    fi
    mkdir -p "$prefix/lib/sfcb" "$prefix/lib/cmpi"
    stand_in sfcb-tool "$prefix/bin" sfcbstage sfcbunstage sfcbrepos sfcbd
    mkdir -p "$etc/sfcb" "$var/lib/sfcb/stage/mofs/root/interop" "$var/lib/sfcb/stage/regs" "$prefix/share/sfcb/CIM"
    printf 'httpPort: 5988\nproviderDirs: %s/lib/sfcb %s/lib/cmpi\n' "$prefix" "$prefix" >"$etc/sfcb/sfcb.cfg"
    echo "// sfcb's own classes of the interop namespace (none that the tests need)" \
        >"$var/lib/sfcb/stage/mofs/root/interop/interop.mof"
    cp -r "$schema/." "$prefix/share/sfcb/CIM/"
    cp "$schema/cim_schema_2.49.0.mof" "$prefix/share/sfcb/CIM/CIM_Schema.mof"
    "$prefix/bin/sfcbrepos" -f
}

# sfcb_starts NAME COMMAND...: a start of the stand-in sfcbd (which COMMAND
# runs) that answers ("started, answering") and ends; what it said is in
# $start_said. A start that says it hangs, as sfcb's start hangs (it then
# waits for ever, deaf to SIGTERM), is killed, and is a fault, as is a start
# refused. (The guard of five minutes is against a hang only: the stand-in ends,
# or says that it hangs, at once.)
sfcb_starts() {
    local name=$1 line pid= status= fd
    shift
    start_said=
    exec {fd}< <("$@" 2>&1 & echo "pid $!"; wait $!; echo "exit $?")
    while IFS= read -r -t 300 -u "$fd" line; do
        case $line in
        "pid "*) pid=${line#pid } ;;
        "exit "*) status=${line#exit }; break ;;
        *)
            start_said+="$line"$'\n'
            [[ $line != *"the start hangs"* ]] || break
            ;;
        esac
    done
    if [ -z "$status" ]; then
        [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
        exec {fd}<&-
        fail "$name: sfcb's start hangs (killed): $start_said"
        return 1
    fi
    exec {fd}<&-
    [ "$status" = 0 ] && [[ $start_said == *"started, answering"* ]] ||
        { fail "$name: sfcb does not start (status $status): $start_said"; return 1; }
}

# sfcb_store_subscription NAMESPACE-FOLDER: a subscription to the module's
# alert indications in sfcb's repository folder of the interop namespace,
# as sfcb stores it once it has delivered alerts: the filter, the listener
# destination with sfcb's own SequenceContext and LastSequenceNumber, which
# the schema lacks, and the subscription, each class's instances in a file
# named after it in lower case, with its index.
sfcb_store_subscription() {
    local dir=$1 keys='CreationClassName="%s",Name="%s",SystemCreationClassName="CIM_ComputerSystem",SystemName="myhost"'
    # store CLASS NAME PROPERTY-LINES...
    store() {
        local class=$1 name=$2
        shift 2
        { printf 'instance of %s\n{\n' "$class"
          printf '    CreationClassName = "%s";\n    Name = "%s";\n' "$class" "$name"
          printf '    SystemCreationClassName = "CIM_ComputerSystem";\n    SystemName = "myhost";\n'
          printf '    %s\n' "$@"
          printf '};\n'; } >"$dir/${class,,}"
        printf "$class.$keys\n" "$class" "$name" >"$dir/${class,,}.idx"
    }
    store CIM_IndicationFilter KRNAAlerts 'Query = "SELECT * FROM KRNA_RaidMonitorAlertIndication";' \
        'QueryLanguage = "WQL";' 'SourceNamespace = "root/krna";'
    store CIM_ListenerDestinationCIMXML KRNAListener 'Destination = "http://listener.example:5999";' \
        'PersistenceType = 2;' 'SequenceContext = "1700000000#2#0";' 'LastSequenceNumber = 41;'
    printf '%s\n' 'instance of CIM_IndicationSubscription' '{' \
        "    Filter = \"CIM_IndicationFilter.$(printf "$keys" CIM_IndicationFilter KRNAAlerts | sed 's/"/\\"/g')\";" \
        "    Handler = \"CIM_ListenerDestinationCIMXML.$(printf "$keys" CIM_ListenerDestinationCIMXML KRNAListener | sed 's/"/\\"/g')\";" \
        '    SubscriptionState = 2;' '};' >"$dir/cim_indicationsubscription"
    echo "CIM_IndicationSubscription.Filter,Handler" >"$dir/cim_indicationsubscription.idx"
}

# install_pegasus PREFIX SCHEMA [full]: OpenPegasus under PREFIX, running
# (PEGASUS_HOME names its home, which holds the server's own provider
# folder lib), with the schema in root/krna and its interop classes in
# root/PG_InterOp, with or without ("full" or not) CIM_Controller and
# CIM_PortController.
install_pegasus() {
    local prefix=$1 schema=$2 interop=$2/interop.mof
    [ "${3:-}" = full ] && interop=$2/cim_schema_2.49.0.mof
    stand_in pegasus-tool "$prefix/bin" cimserver cimmof cimprovider cimcli cimconfig
    mkdir -p "$PEGASUS_HOME/lib"
    "$prefix/bin/cimserver" &&
        "$prefix/bin/cimconfig" -s providerDir=lib -p &&
        (cd "$schema" && "$prefix/bin/cimmof" -n root/PG_InterOp "$interop") &&
        (cd "$schema" && "$prefix/bin/cimmof" -n root/krna cim_schema_2.49.0.mof)
}
