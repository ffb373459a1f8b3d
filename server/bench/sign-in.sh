# Sourced by the benchmarks. sign_in USER HOST:PORT OUTBOX SEED signs a demo person in through the real
# operations, as the app does, with the code read from the demo SMS outbox, and prints the session token.
sign_in() {
  local user=$1 vrds="http://$2/QuorlinVRDSWebAPI/API/MobileApp" outbox=$3 seed=$4 password sim code
  password=$(python3 -c 'import json, sys
print(next(u["password"] for u in json.load(open(sys.argv[1]))["users"] if u.get("username") == sys.argv[2]))' "$seed" "$user")
  sim=$(curl -sfG "$vrds/GetUsernamePassword" --data-urlencode "Username=$user" --data-urlencode "Password=$password" |
    sed -n 's:.*<MobileNo>\([0-9]*\)</MobileNo>.*:\1:p')
  code=$(sed -n "s/.* to $sim: .*code is \([0-9]\{5\}\).*/\1/p" "$outbox" | tail -1)
  curl -sfG "$vrds/GetValidateSimCardWithCode" --data-urlencode "simCardNumber=$sim" --data-urlencode "code=$code" |
    sed -n 's:.*<session_token>\([0-9a-f]*\)</session_token>.*:\1:p'
}
