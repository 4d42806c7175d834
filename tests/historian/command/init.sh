#!/usr/bin/env bash
# historian init, and the refusals of every subcommand: init.sh PROGRAM
set -euo pipefail
# shellcheck source=tests/historian/command/program.sh
. "$(dirname "$0")/program.sh"

case='no database'
run init
expect_status 1
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line: $err"
expect_err "historian: cannot connect: "
expect_err "database \"$database\" does not exist"

fresh_database
case='a new database'
run init --retention 30
expect_status 0
expect_out "$database, plain PostgreSQL"
for table in system_log datalog alarm report_data_time report_data_analog_minute report_data_digital_year pr_timelist \
  pr_timestamp event_report_data audit_table userinfo_table locked_user_list signinfo_table network_table comment \
  recipe_group recipe iec_goose; do
  expect_equal "$(sql "select to_regclass('$table') is not null")" t "whether there is $table"
done

case='tables that are there'
sql "insert into datalog values (now() - interval '10 days', 'A', 1)"
sql "insert into signinfo_table values (now(), 'jo', '', 1, '', '{}')"
run init --json
expect_status 0
expect_equal "$(json '[.database, .timescaledb, .retention_days, .tag_index] | @csv')" "\"$database\",false,,false" 'the answer'
expect_equal "$(sql 'select count(*) from datalog')" 1 'the number of samples'
expect_equal "$(sql 'select count(*) from signinfo_table')" 1 'the number of signatures'

case='an index by tag'
run init --tag-index
expect_equal "$(sql "select indexdef from pg_indexes where indexname = 'datalog_tag_name_time'")" \
  'CREATE INDEX datalog_tag_name_time ON public.datalog USING btree (tag_name, "time")' 'the index'

case='tables of an older layout'
sql 'alter table userinfo_table add column more text'
run init
expect_refused "the table userinfo_table has an older layout, and creating it again would drop its rows; rename it first: alter table userinfo_table rename to userinfo_table_old"
sql 'alter table userinfo_table drop column more; alter table signinfo_table drop column user_id cascade'
run init
expect_status 2
expect_err 'the table signinfo_table has an older layout'
expect_equal "$(sql 'select count(*) from signinfo_table')" 1 'the number of signatures'

case='misuse'
run
expect_refused 'A subcommand is required (historian --help shows how)'
run improt
expect_refused 'there is no subcommand "improt" (historian --help lists them)'
run init --retention -1
expect_refused '--retention: Value -1 not in range 0 to 36500 (historian init --help shows how)'
run init --retention many
expect_status 2
run init --port 99999
expect_refused '--port: Value 99999 not in range 1 to 65535 (historian init --help shows how)'
run init --colour
expect_refused 'The following argument was not expected: --colour (historian init --help shows how)'
for text in 'dbname=plant password=geheim' 'postgresql://jo:geheim@db1/plant' 'postgresql://db1/plant?password=geheim'; do
  run init --database "$text"
  expect_status 2
  expect_err 'use PGPASSWORD or the password file'
  [[ $err != *geheim* ]] || fail "shows the password: $err"
done

# Further arguments of each subcommand, so that nothing else is missing.
declare -A arguments=([import]="$data/boiler.csv" [trend]=BOILER.TEMP [spool]=plant.spool)
for subcommand in doctor init import export tags trend alarms chunks spool; do
  case="misuse of $subcommand"
  for mistake in '--colour' '--port none' '--database' '--json=perhaps'; do
    # shellcheck disable=SC2086  # a mistake may be an option with its value
    run $subcommand ${arguments[$subcommand]:-} $mistake
    expect_status 2
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$mistake: not one line: $err"
    expect_err "${mistake%%[ =]*}"
    expect_err "(historian $subcommand --help shows how)"
    expect_equal "$out" '' 'what is written'
  done
done
for subcommand in import trend spool; do
  case="$subcommand without its argument"
  run $subcommand
  expect_status 2
  expect_err " is required (historian $subcommand --help shows how)"
done

case='help'
for subcommand in doctor init import export tags trend alarms chunks spool; do
  run $subcommand --help
  expect_status 0
  expect_out 'Examples:'
  expect_out "historian $subcommand"
  expect_out '--host HOST'
done
run --version
expect_out 'historian 0.'

case='manual pages and completion'
run --manual "$work"
expect_status 0
for page in "$work"/*.1; do
  case=${page##*/}
  expect_equal "$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)" '' 'what groff says'
  [[ $(groff -man -Tascii -P-cbou "$page") == *'EXIT STATUS'* ]] || fail 'shows no exit status'
done
# shellcheck disable=SC1091
completed=$(. "$work/historian.bash"; COMP_WORDS=(historian import --dr) COMP_CWORD=2; _historian; echo "${COMPREPLY[*]}")
expect_equal "$completed" '--dry-run' 'what --dr completes to'

# connects NAME [ARGUMENT OF env]... -- [OPTION]...: connects with these instead of the usual environment.
connects() {
  case="connection by $1"
  shift
  local variables=()
  while [ "$1" != -- ]; do
    variables+=("$1")
    shift
  done
  status=0
  env -u PGHOST -u PGPORT -u PGUSER -u PGDATABASE ${variables[@]+"${variables[@]}"} "${program[@]}" alarms "${@:2}" \
    >"$work/out" 2>"$work/err" || status=$?
  err=$(cat "$work/err")
  expect_status 0
}
printf '[plant]\nhost=%s\nport=%s\nuser=%s\ndbname=%s\n' "$PGHOST" "$PGPORT" "$PGUSER" "$database" >"$work/service.conf"
printf '%s:%s:*:%s:%s\n' "$PGHOST" "$PGPORT" "$PGUSER" "$PGPASSWORD" >"$work/passwords"
chmod 600 "$work/passwords"
named=(--host "$PGHOST" --port "$PGPORT" --user "$PGUSER" --database "$database")
connects 'options alone' -- "${named[@]}"
connects 'keywords' -- --database "host=$PGHOST port=$PGPORT user=$PGUSER dbname=$database"
connects 'an address' -- --database "postgresql://$PGUSER@$PGHOST:$PGPORT/$database"
connects 'a service' PGSERVICEFILE="$work/service.conf" PGSERVICE=plant --
connects 'a password file' -u PGPASSWORD PGPASSFILE="$work/passwords" -- "${named[@]}"
case='a password file that does not know the server'
status=0
env -u PGPASSWORD PGPASSFILE=/dev/null "${program[@]}" alarms "${named[@]}" >"$work/out" 2>"$work/err" || status=$?
err=$(cat "$work/err")
expect_status 1
expect_err 'no password supplied'

finish 'the tables are made, and misuse is refused in one line'
