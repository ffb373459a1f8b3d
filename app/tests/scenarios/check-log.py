#!/usr/bin/env python3
"""Fails when the server's log shows what a person typed in a scenario, or an SMS code sent to them.

Usage: check-log.py SERVER_LOG SCRIPT [SMS_OUTBOX]
Each text is looked for as a whole word, as typed and as a query carries it, so "1234" does not
match the byte count "1234B" of an access line.
"""
import re
import sys
import urllib.parse


def typed_texts(script):
    texts = set()
    for line in open(script, encoding="utf-8"):
        command, _, rest = line.rstrip("\n").partition(" ")
        if command == "type" and rest.strip():
            texts.add(rest.strip())
        elif command == "type-sms-code" and rest.strip():
            texts.add(rest.strip())  # the mobile number the code went to
    return texts


def sent_codes(outbox):
    try:
        return set(re.findall(r"code is (\d+)", open(outbox, encoding="utf-8").read()))
    except FileNotFoundError:
        return set()


def forms(text):
    return {text, urllib.parse.quote(text, safe=""), urllib.parse.quote_plus(text, safe="")}


def main():
    # The first line names the port, which a code may equal by chance.
    lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
    log = "\n".join(line for line in lines if not line.startswith("listening on "))
    secrets = typed_texts(sys.argv[2]) | (sent_codes(sys.argv[3]) if len(sys.argv) > 3 else set())
    found = []
    for text in sorted(secrets):
        for form in forms(text):
            if re.search(r"(?<![\w%])" + re.escape(form) + r"(?!\w)", log):
                found.append(form)
                break
    if found:
        print("the server log shows what was typed or sent: " + ", ".join(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
