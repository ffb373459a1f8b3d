#!/usr/bin/env python3
"""The agency's console in a real browser, against a real server with the demo data.

A staff member signs in, approves an application and confirms a payment, and imports a month
of payslips; the app, driven by velmora-drive against the same server, then shows the new
statuses and the imported payslip. Every console page is photographed into BUILD/console-screens.

Usage: console_browser.py BUILD_DIR SOURCE_DIR. Exits 77 (skipped) where chromium cannot start.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import uuid

SKIPPED = 77
STAFF, PASSWORD = "rosa.reyes", "a long staff secret"
CREW_RECORDS = "/QuorlinVRDSWebAPI/API/MobileApp/"
SUBSCRIPTIONS = "/KDXMobileAPI/api/subscriptions/"
PAYSLIPS = (
    "control_id,name,gross_amount,deduction_amount,net_amount,forex_rate\r\n"
    "10021,Juan,\"3,100.00\",300.00,\"2,800.00\",57.25\r\n"
    "99999,Nobody,100,0,100,56\r\n"
)


def fail(message):
    print("console browser test: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(path, pattern, process, what):
    for _ in range(200):
        if os.path.exists(path):
            found = re.search(pattern, open(path, encoding="utf-8", errors="replace").read())
            if found:
                return found.group(1)
        if process.poll() is not None:
            fail(what + " ended early:\n" + open(path, errors="replace").read())
        time.sleep(0.05)
    fail(what + " did not start")


def start_browser():
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as error:
        print(f"SKIPPED: python3-selenium is not installed ({error})")
        sys.exit(SKIPPED)
    options = webdriver.ChromeOptions()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1280,900"):
        options.add_argument(argument)
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    try:
        browser = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                                   options=options)
    except Exception as error:  # any reason chromium cannot run here is a skip, said loudly
        print(f"SKIPPED: chromium cannot start here: {error}")
        sys.exit(SKIPPED)
    browser.implicitly_wait(10)  # elements of a page still loading
    return browser


class App:
    """The app's side over the public API, for what the test prepares before the console acts."""

    def __init__(self, root, outbox):
        self.root, self.outbox, self.token = root, outbox, ""

    def call(self, path, body=None, content_type=None):
        request = urllib.request.Request(self.root + path, data=body)
        if self.token:
            request.add_header("Authorization", "Bearer " + self.token)
        if content_type:
            request.add_header("Content-Type", content_type)
        with urllib.request.urlopen(request, timeout=30) as answer:
            return answer.read().decode()

    def sign_in(self):
        self.call(CREW_RECORDS + "GetUsernamePassword?Username=juan.delacruz&Password=Seafarer%232024")
        code = re.findall(r"code is (\d{5})", open(self.outbox).read())[-1]
        answer = self.call(CREW_RECORDS + f"GetValidateSimCardWithCode?simCardNumber=09171234567&code={code}")
        self.token = re.search(r"<session_token>([0-9a-f]+)</session_token>", answer).group(1)

    def upload(self, operation, fields, part, picture):
        boundary = uuid.uuid4().hex
        body = b""
        for name, value in fields.items():
            body += f"--{boundary}\r\nContent-Disposition: form-data; name=\"{name}\"\r\n\r\n{value}\r\n".encode()
        body += (f"--{boundary}\r\nContent-Disposition: form-data; name=\"{part}\"; filename=\"p.jpg\"\r\n"
                 "Content-Type: image/jpeg\r\n\r\n").encode() + picture + f"\r\n--{boundary}--\r\n".encode()
        self.call(SUBSCRIPTIONS + operation, body, "multipart/form-data; boundary=" + boundary)

    def apply_with_documents(self, picture):
        answer = self.call(SUBSCRIPTIONS + "subscribe?" + urllib.parse.urlencode({
            "control_id": "10021", "subscriber_id": "20031", "sim_number": "09281234567",
            "monthly_load_plan_id": "3", "lock_in_period_id": "3", "fund_source_id": "20031",
            "for_delivery": "false", "contact_person": "", "contact_number": "", "address_line_1": "",
            "address_line_2": "", "city": "", "zip_code": "", "handset_id": "3", "contract_duration": "6"}))
        application = re.search(r"<id>(\d+)</id>", answer).group(1)
        for operation in ("UploadSalaryCertificate", "UploadLatestContract"):
            self.upload(operation, {"id": application}, "file", picture)
        return application

    def pay(self, subscription, picture):
        self.upload("CashOutPayment", {"id": subscription, "cash_out_payment_method": "false", "or_number": ""},
                    "bank_deposit", picture)


class Console:
    def __init__(self, browser, root, shots):
        self.browser, self.root, self.shots = browser, root, shots

    def open(self, path, shot=None):
        self.browser.get(self.root + path)
        if shot:
            self.browser.save_screenshot(os.path.join(self.shots, shot + ".png"))

    def fill(self, name, value):
        field = self.browser.find_element("name", name)
        field.clear()
        field.send_keys(value)

    def press(self, label):
        self.submit("xpath", f"//button[normalize-space()='{label}']")

    def submit(self, how, what):
        # A press submits a form: read nothing until the page it leaves is gone, or a loaded machine
        # lets the next check read the old page.
        from selenium.common.exceptions import WebDriverException
        from selenium.webdriver.support.ui import WebDriverWait
        page = self.browser.find_element("tag name", "html")
        self.browser.find_element(how, what).click()

        def left(_):
            # chromium reports a node of a page already left either as stale or as not in the document
            try:
                page.is_enabled()
                return False
            except WebDriverException:
                return True
        WebDriverWait(self.browser, 20).until(left)

    def notice(self):
        return self.browser.find_element("css selector", ".notice").text

    def expect(self, text, where="main"):
        shown = self.browser.find_element("css selector", where).text
        if text not in shown:
            fail(f"expected {text!r} on {self.browser.current_url}, found:\n{shown}")


def drive_the_app(build, work, root, outbox):
    script = os.path.join(work, "after-console.drive")
    with open(script, "w") as out:
        out.write("""settle
tap fields/txtUsername
type juan.delacruz
tap fields/txtPassword
type Seafarer#2024
tap fields/btnSignin
settle 30000
tap simValidator/txtSmsCode
type-sms-code 09171234567
tap simValidator/btnConfirm
settle 30000
tap checkBox
tap btnOption1
settle 30000
frames 30
settle
tap btnOk
frames 10
tap hamburger
frames 40
drag scrollableArea 0 -900 10
frames 40
tap module7
frames 40
settle 30000
frames 10
expect-text subscription1/txtInfo Active
expect-text subscription3/txtInfo Waiting For Payment
screenshot SHOTS/app_subscriptions.png
tap hamburger
frames 40
drag scrollableArea 0 900 10
frames 40
tap text:Payslip
settle
tap pinValidator/txtSmsCode
type 1234
tap pinValidator/btnConfirm
settle 30000
tap btnOk
settle
tap pinValidator/txtSmsCode
type 4321
tap pinValidator/btnConfirm
settle 30000
expect-visible text:Payslip for June 2025
expect-dialog Net amount: $2,800.00
expect-dialog Forex rate: 57.25
screenshot SHOTS/app_payslip.png
""".replace("SHOTS", os.path.join(build, "console-screens")))
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", VELMORA_SMS_OUTBOX=outbox)
    result = subprocess.run([os.path.join(build, "app/tools/velmora-drive/velmora-drive"), "--server", root,
                             "--data", os.path.join(work, "app"), "--keys", os.path.join(work, "keys"),
                             "--script", script], env=environment, capture_output=True, text=True, timeout=240)
    if result.returncode != 0:
        fail("the app did not show what the console did:\n" + result.stdout[-3000:] + result.stderr[-2000:])


def main():
    build, source = sys.argv[1], sys.argv[2]
    shots = os.path.join(build, "console-screens")
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="velmora-console-")
    outbox, log = os.path.join(work, "outbox.txt"), os.path.join(work, "server.log")
    store = "sqlite:" + os.path.join(work, "server.db")
    server = subprocess.Popen(
        [os.path.join(build, "server/velmora-server"), "--listen", "127.0.0.1:0", "--store", store, "--seed",
         os.path.join(source, "server/seed/demo.json"), "--sms-outbox", outbox, "--uploads",
         os.path.join(work, "uploads")], stdout=open(log, "w"), stderr=subprocess.STDOUT)
    browser = None
    try:
        api = "http://" + wait_for(log, r"listening on (\S+)", server, "the server")
        console_root = "http://" + wait_for(log, r"console on (\S+)", server, "the console")
        subprocess.run([os.path.join(build, "server/velmora-admin"), "--store", store, "add-staff", STAFF, "operator"],
                       input=PASSWORD + "\n", text=True, check=True, capture_output=True)

        picture = open(os.path.join(source, "app/tests/scenarios/data/deposit-slip.jpg"), "rb").read()
        app = App(api, outbox)
        app.sign_in()
        application = app.apply_with_documents(picture)
        app.pay("1", picture)

        browser = start_browser()
        console = Console(browser, console_root, shots)
        console.open("/", "signin-redirect")
        console.fill("name", STAFF)
        console.fill("password", PASSWORD)
        console.press("Sign in")
        console.expect(STAFF + " (operator)", "header")
        browser.save_screenshot(os.path.join(shots, "dashboard.png"))

        console.open("/subscriptions", "subscriptions")
        console.open(f"/application?id={application}", "application")
        console.press("Approve")
        console.expect("WAITING FOR PAYMENT")
        console.open("/application?id=1", "payment")
        console.press("Confirm payment")
        console.expect("ACTIVE")
        browser.save_screenshot(os.path.join(shots, "payment-confirmed.png"))

        console.open("/records", "records")
        browser.find_element("name", "kind").send_keys("Payslips")
        console.fill("month", "2025-06")
        csv = os.path.join(work, "june.csv")
        open(csv, "w").write(PAYSLIPS)
        browser.find_element("name", "file").send_keys(csv)
        console.press("Preview")
        console.expect("Refused rows (1)")
        console.expect("99999")
        browser.save_screenshot(os.path.join(shots, "records-preview.png"))
        browser.find_element("name", "confirm").click()
        console.press("Import")
        console.expect("Imported 1 payslips of June 2025")

        console.open("/content?feed=news", "content-news")
        console.fill("title", "Crew day at the pier")
        console.fill("text", "Families welcome, Saturday from 10:00.")
        console.press("Publish")
        console.expect("Crew day at the pier")
        browser.save_screenshot(os.path.join(shots, "content-written.png"))
        console.open("/content?feed=greetings", "content-greetings")
        console.open("/messages?fleet=FLT-ASIA1", "messages")
        console.open("/people?q=dela+cruz", "people")
        console.open("/person?id=10021", "person")
        console.open("/sms", "sms-outbox")
        console.open("/audit", "audit")
        console.expect("payment.confirm")
        browser.set_window_size(390, 844)
        console.open("/", "dashboard-phone")
        console.open(f"/application?id={application}", "application-phone")
        browser.set_window_size(1280, 900)
        console.submit("css selector", "header button")
        console.expect("You are signed out.")
        browser.save_screenshot(os.path.join(shots, "signed-out.png"))
        console.open("/", "signin")
        browser.quit()
        browser = None

        drive_the_app(build, work, api + "/", outbox)
        print(f"console browser test passed; screenshots in {shots}")
    finally:
        if browser:
            browser.save_screenshot(os.path.join(shots, "failure.png"))
            browser.quit()
        server.terminate()
        server.wait(timeout=30)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
