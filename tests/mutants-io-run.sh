#!/bin/bash
# The tests that see the file and device I/O, in a private mount namespace so that
# the simulator's published adapters of other runs stay out of the way.
mkdir -p /tmp/hbridge-$(id -u)
unshare -m bash -c 'mount -t tmpfs -o mode=0700 tmpfs /tmp/hbridge-$(id -u) && build/tests/hbridge_logic_tests --gtest_brief=1 && build/tests/hbridge_adapter_tests --gtest_brief=1' 2>&1 | LC_ALL=C tr -c '[:print:]\n' '?'
exit ${PIPESTATUS[0]}
