#!/usr/bin/python3
"""Drives skyplan-tune's page in Debian's chromium (headless, through the
DevTools protocol by way of chromedriver) the way a user does, and prints
what it saw as one JSON object. Exit status 77: the browser cannot start.

usage: tune_page_check.py URL SCREENSHOT.png
"""
import json
import os
import shutil
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.keys import Keys
except ImportError as error:
    print("python3-selenium is missing (%s)" % error, file=sys.stderr)
    sys.exit(77)

SKIP = 77


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1320,880",
                     "--user-data-dir=" + profile]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses to run as root
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_until(check, timeout, what):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


# The sum of slot A's pixels in the streamed picture, read from the <img>
# through a canvas (same origin, so the pixels are readable).
SLOT_A_SIGNATURE = """
const image = document.getElementById('composite');
if (!image.naturalWidth) return null;
const canvas = document.createElement('canvas');
canvas.width = image.naturalWidth; canvas.height = image.naturalHeight;
const context = canvas.getContext('2d');
context.drawImage(image, 0, 0);
const data = context.getImageData(110, 10, 300, 150).data;
let sum = 0;
for (let i = 0; i < data.length; i += 7) sum += data[i];
return sum;
"""


def main():
    url, screenshot = sys.argv[1], sys.argv[2]
    profile = tempfile.mkdtemp(prefix="tune-chromium-")
    try:
        try:
            driver = start_browser(profile)
        except WebDriverException as error:
            print("chromium does not start: %s" % str(error).splitlines()[0], file=sys.stderr)
            return SKIP
        try:
            return check_page(driver, url, screenshot)
        finally:
            driver.quit()
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def check_page(driver, url, screenshot):
    result = {}
    driver.get(url)
    wait_until(lambda: len(driver.find_elements("css selector", "#parameters tr")) >= 29, 15, "the controls")
    wait_until(lambda: driver.execute_script(SLOT_A_SIGNATURE) is not None, 15, "the first composite")

    result["sliders"] = driver.execute_script("""
        return [...document.querySelectorAll('input[type=range]')].map(
            s => ({name: s.id.slice(2), min: Number(s.min), max: Number(s.max), step: Number(s.step)}));""")
    result["switches"] = driver.execute_script("""
        return [...document.querySelectorAll('span[id^="p-"]')].map(
            g => ({name: g.id.slice(2), choices: [...g.querySelectorAll('input[type=radio]')].map(r => r.value)}));""")

    # Move Coord_X_A as a user does: focus the slider, ten steps right.
    slider = driver.find_element("id", "p-Coord_X_A")
    start = int(slider.get_attribute("value"))
    before = driver.execute_script(SLOT_A_SIGNATURE)
    slider.click()  # the middle of the track: a move of its own
    clicked = int(slider.get_attribute("value"))
    slider.send_keys(*([Keys.ARROW_RIGHT] * 10))
    target = min(clicked + 10, 257)
    reported = lambda: driver.find_element("id", "v-Coord_X_A").text == str(target)
    wait_until(reported, 10, "the component to report Coord_X_A = %d" % target)
    result["coord_x_a"] = {"start": start, "target": target,
                           "reported": driver.find_element("id", "v-Coord_X_A").text}
    wait_until(lambda: driver.execute_script(SLOT_A_SIGNATURE) != before, 10, "slot A to change in the stream")
    result["slot_a_changed"] = True

    # An out-of-range value typed into the API from the page itself.
    result["out_of_range"] = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch('api/set', {method: 'POST', headers: {'Content-Type': 'application/json'},
                          body: JSON.stringify({Coord_X_A: 999})})
          .then(async r => done({status: r.status, text: (await r.text()).trim()}));""")

    driver.find_element("id", "outlines").click()
    driver.find_element("id", "save").click()
    wait_until(lambda: "saved to" in driver.find_element("id", "message").text, 10, "the saved message")
    result["message"] = driver.find_element("id", "message").text
    result["state"] = driver.find_element("id", "state").text
    time.sleep(1.2)  # one more state poll, so the FPS figure is there
    result["fps"] = driver.find_element("id", "fps").text
    driver.save_screenshot(screenshot)
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
