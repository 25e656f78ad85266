#!/bin/sh
# check-no-scenario-code.sh ZOLMARK SCENARIOS
# Fails when the shipping program defines a symbol of the scenario program's
# own code (its classes and functions, by name) or names a variable of the
# window tests or of the benchmarks' swap timestamps.  The scenario program
# must have them: a check that finds nothing there is broken itself.
set -u
product=$1
scenarios=$2
pattern='CWedTestScenario|CWedTestProbe|CWedScenarioApp|AnswerEngineMessageBox'
defined() { nm -C --defined-only "$1" | grep -E "$pattern"; }
if ! defined "$scenarios" >/dev/null; then
    echo "the check finds no scenario code in $scenarios" >&2
    exit 1
fi
if ! strings "$scenarios" | grep -q ZOLMARK_TEST_SCENARIO; then
    echo "the check finds no test variable in $scenarios" >&2
    exit 1
fi
status=0
if defined "$product"; then
    echo "$product holds the scenario code above" >&2
    status=1
fi
if strings "$product" | grep -E 'ZOLMARK_TEST|SWAPTIME_'; then
    echo "$product names the test variables above" >&2
    status=1
fi
exit $status
