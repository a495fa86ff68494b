# Sourced by the shell checks (sh or bash): `hang_limit SECONDS` prints the
# seconds a guard against a hang waits, multiplied by TARNELL_TEST_TIME_SCALE
# as every time limit of a test is (cmake/TestTimeLimits.cmake): a whole
# number from 1 to 100, leading zeros aside, 1 when unset; another value
# ends the script that sources it with status 2. As those limits, the
# product is at most ten minutes (SECONDS above that stay as given).
time_scale=${TARNELL_TEST_TIME_SCALE:-1}
while [ "${time_scale#0}" != "$time_scale" ] && [ -n "${time_scale#0}" ]; do
    time_scale=${time_scale#0}
done
case $time_scale in
[1-9] | [1-9][0-9] | 100) ;;
*)
    echo "TARNELL_TEST_TIME_SCALE takes a whole number from 1 to 100, not '$TARNELL_TEST_TIME_SCALE'" >&2
    exit 2
    ;;
esac
hang_limit() {
    hang_cap=600
    [ "$1" -le "$hang_cap" ] || hang_cap=$1
    [ $(($1 * time_scale)) -le "$hang_cap" ] && echo $(($1 * time_scale)) || echo "$hang_cap"
}
