#!/usr/bin/env bash
# End-to-end scenarios: the real plovrin binary against the real sandbox service.
#   e2e.sh <scenario> <plovrin> <plovrin-sandbox>
# Each scenario starts its own sandbox (in memory, codes approved at once) and stops it on exit,
# whatever happens, so no process is left behind.
set -euo pipefail

scenario="$1"
plovrin="$2"
sandbox="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/plovrin-e2e.XXXXXX")"
sandbox_pid=""
cleanup() {
  if [[ -n "$sandbox_pid" ]]; then
    kill "$sandbox_pid" 2>/dev/null || true
    wait "$sandbox_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- last stdout:" >&2
  cat "$work/out" >&2 2>/dev/null || true
  echo "--- last stderr:" >&2
  cat "$work/err" >&2 2>/dev/null || true
  exit 1
}

start_sandbox() {
  "$sandbox" --db :memory: --listen 127.0.0.1:0 --auto-approve --poll-interval 0 "$@" >"$work/sandbox.out" 2>"$work/sandbox.err" &
  sandbox_pid=$!
  for _ in $(seq 1 200); do
    address="$(sed -n 's/^plovrin-sandbox listening on //p' "$work/sandbox.out" | head -n 1)"
    [[ -n "$address" ]] && break
    kill -0 "$sandbox_pid" 2>/dev/null || { cat "$work/sandbox.err" >&2; fail "the sandbox did not start"; }
    sleep 0.05
  done
  [[ -n "$address" ]] || fail "the sandbox did not say its address"
  export PLOVRIN_HOST="$address"
  export PLOVRIN_CONFIG="$work/config.json"
  unset PLOVRIN_TOKEN
}

# Runs plovrin; stdout and stderr go to $work/out and $work/err; the exit code to $code.
p() {
  set +e
  "$plovrin" "$@" >"$work/out" 2>"$work/err"
  code=$?
  set -e
}

expect_code() { [[ "$code" == "$1" ]] || fail "exit code $code, expected $1 (plovrin ${*:2})"; }
expect_out() { grep -qF -- "$1" "$work/out" || fail "stdout lacks: $1"; }
expect_err() { grep -qF -- "$1" "$work/err" || fail "stderr lacks: $1"; }
out() { cat "$work/out"; }

sign_in() {
  p auth login --no-browser
  expect_code 0
  expect_out "Signed in as Sandbox User (@sandbox)."
  expect_err "Approve this code in your browser to sign in:"
}

case "$scenario" in
signin)
  start_sandbox
  p auth status
  expect_code 4
  sign_in
  grep -q '"refreshToken"' "$PLOVRIN_CONFIG" || fail "the sign-in is not kept"
  p auth status
  expect_code 0
  expect_out "Signed in to $PLOVRIN_HOST as Sandbox User (@sandbox, sandbox@example.com)."
  p auth token
  expect_code 0
  token="$(out)"
  [[ -n "$token" ]] || fail "no token printed"
  # The printed token serves a stateless run, which never touches the file.
  before="$(cat "$PLOVRIN_CONFIG")"
  PLOVRIN_TOKEN="$token" "$plovrin" auth status >"$work/out" 2>"$work/err" || fail "stateless status"
  expect_out "with the token from PLOVRIN_TOKEN"
  [[ "$(cat "$PLOVRIN_CONFIG")" == "$before" ]] || fail "a stateless run changed the file"
  p auth logout
  expect_code 0
  expect_out "Signed out."
  p auth status
  expect_code 4
  ;;

library)
  start_sandbox
  sign_in
  p categories create Films --scale 1-10 --dimension Story=3 --dimension Acting=2 -q
  expect_code 0
  category="$(out)"
  [[ "$category" == films-* ]] || fail "unexpected category id: $category"
  p topics add Films "Past Lives" -q
  expect_code 0
  topic="$(out)"
  p rate films "Past Lives" 8.5 --date 2026-01-10
  expect_code 0
  expect_out "Rated Past Lives ■■■■■■■■◧□ 8.5/10 (rating "
  # Rated again, by dimensions: the service computes the weighted overall score.
  p rate films "$topic" --dim Story=9 --dim Acting=6 --date 2026-02-01 --json
  expect_code 0
  expect_out '"score": 7.8,'
  p topics list films
  expect_code 0
  expect_out "Past Lives"
  p ratings list films "Past Lives"
  expect_code 0
  [[ "$(grep -c 2026- "$work/out")" == 2 ]] || fail "two ratings expected"
  p topics view films past-lives
  expect_code 0
  expect_out "Past Lives"
  # A score off the scale is refused by the service with its field message.
  p rate films "Past Lives" 11
  expect_code 1
  expect_err "Error:"
  p categories view Nope
  expect_code 5
  ;;

renewal)
  start_sandbox --token-ttl 1s
  sign_in
  first="$(grep '"token"' "$PLOVRIN_CONFIG")"
  sleep 2  # let the access token expire
  p categories list
  expect_code 0
  second="$(grep '"token"' "$PLOVRIN_CONFIG")"
  [[ "$first" != "$second" ]] || fail "the renewed token was not kept"
  ;;

trash)
  start_sandbox
  sign_in
  p categories create Books --scale 1-5 -q
  expect_code 0
  p topics add books Piranesi -q
  expect_code 0
  p topics delete books Piranesi
  expect_code 0
  expect_err "It is in the trash. Undo: plovrin trash restore "
  p categories delete books --json
  expect_code 0
  expect_out '"trashItem": "'
  ;;

*)
  fail "no scenario $scenario"
  ;;
esac
echo "ok: $scenario"
