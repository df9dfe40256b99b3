#!/usr/bin/python3
"""Drives skyplan-tune's page in Debian's chromium (headless, through the
DevTools protocol by way of chromedriver) the way a user does, and prints
what it saw as one JSON object. Exit status 77: the browser cannot start.

usage: tune_page_check.py URL SCREENSHOT.png [--slots]
  --slots: the slot panel on a composer fed by a capture that skyplan-tune
           watches (--capture): selection, nudges, typed values, undo, redo,
           revert and Fit; SCREENSHOT.png is then the panel's alone, and
           SCREENSHOT-fit.png the panel with the fit's proposal.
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
    from selenium.webdriver.common.action_chains import ActionChains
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
    check = check_slots if "--slots" in sys.argv[3:] else check_page
    profile = tempfile.mkdtemp(prefix="tune-chromium-")
    try:
        try:
            driver = start_browser(profile)
        except WebDriverException as error:
            print("chromium does not start: %s" % str(error).splitlines()[0], file=sys.stderr)
            return SKIP
        try:
            return check(driver, url, screenshot)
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
    result["undo_after_slider"] = driver.find_element("id", "undo").get_attribute("title")

    # An out-of-range value typed into the API from the page itself.
    result["out_of_range"] = driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch('api/set', {method: 'POST', headers: {'Content-Type': 'application/json'},
                          body: JSON.stringify({Coord_X_A: 999})})
          .then(async r => done({status: r.status, text: (await r.text()).trim()}));""")

    fit = driver.find_element("id", "fit")
    result["fit_without_capture"] = {"disabled": not fit.is_enabled(), "title": fit.get_attribute("title"),
                                     "why": driver.find_element("id", "fit-why").text}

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


def reported(driver, name):
    return driver.find_element("id", "v-" + name).text


def wait_reported(driver, name, value, what):
    wait_until(lambda: reported(driver, name) == str(value), 10,
               "%s: the component to report %s = %s (it reports %s)" % (what, name, value, reported(driver, name)))


def slot_values(driver, slot):
    return {name: reported(driver, name) for name in
            ("Coord_X_" + slot, "Coord_Y_" + slot, "Angle_" + slot, "Display_" + slot)}


def check_slots(driver, url, screenshot):
    result = {}
    driver.set_window_size(1320, 1500)  # the panel with a proposal, whole
    driver.get(url)
    wait_until(lambda: len(driver.find_elements("css selector", "#parameters tr")) >= 29, 15, "the controls")
    wait_until(lambda: driver.execute_script(SLOT_A_SIGNATURE) is not None, 20, "the first composite")
    wait_until(lambda: driver.find_elements("css selector", "#seam-rows tr"), 20, "the seam figures")
    result["loaded"] = {row.get_attribute("data-param"): row.find_element("css selector", ".reported").text
                        for row in driver.find_elements("css selector", "#parameters tr")}
    result["fit_enabled"] = driver.find_element("id", "fit").is_enabled()

    # A click in the middle of slot D's outline on the composite selects it.
    outlines = driver.execute_script("return lastState.outlines;")
    d = next(o for o in outlines if o["slot"] == "D")
    image = driver.find_element("id", "composite")
    size = image.size
    ActionChains(driver).move_to_element_with_offset(
        image, int(d["x"] + d["width"] / 2 - size["width"] / 2),
        int(d["y"] + d["height"] / 2 - size["height"] / 2)).click().perform()
    wait_until(lambda: driver.find_element("id", "slot-name").text, 5, "a slot to be selected")
    result["selected"] = driver.find_element("id", "slot-name").text
    wait_until(lambda: driver.execute_script(
        "const c = document.getElementById('camera'); return c.naturalWidth > 0 && !document.getElementById('camera-view').hidden;"),
        15, "the selected slot's camera frame")
    result["camera"] = driver.execute_script(
        "const c = document.getElementById('camera'); return [c.naturalWidth, c.naturalHeight, c.getAttribute('src')];")

    # Keyboard nudges: right 1 px, Shift+up 10 px, ] one angle step.
    x0, y0, a0 = (int(result["loaded"][n]) for n in ("Coord_X_D", "Coord_Y_D", "Angle_D"))
    seams_before = driver.find_element("id", "seam-rows").text
    ActionChains(driver).send_keys(Keys.ARROW_RIGHT).perform()
    ActionChains(driver).key_down(Keys.SHIFT).send_keys(Keys.ARROW_UP).key_up(Keys.SHIFT).perform()
    ActionChains(driver).send_keys("]").perform()
    wait_reported(driver, "Coord_X_D", x0 + 1, "arrow right")
    wait_reported(driver, "Coord_Y_D", y0 - 10, "shift+arrow up")
    wait_reported(driver, "Angle_D", a0 + 1, "]")
    result["nudged"] = slot_values(driver, "D")
    wait_until(lambda: driver.find_element("id", "seam-rows").text != seams_before, 10, "the seams to change")
    result["seams_after_nudge"] = driver.find_element("id", "seam-rows").text

    # A typed value outside the constraint is refused before sending; one inside is sent.
    field = driver.find_element("id", "slot-x")
    field.click()
    field.send_keys(Keys.CONTROL, "a")  # typed over what is there, as a user does
    field.send_keys("999", Keys.ENTER)
    wait_until(lambda: "not sent" in driver.find_element("id", "message").text, 5, "the refusal of 999")
    result["typed_refused"] = driver.find_element("id", "message").text
    result["after_refusal"] = reported(driver, "Coord_X_D")
    field.click()
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys("190", Keys.ENTER)
    wait_reported(driver, "Coord_X_D", 190, "typed 190")
    result["typed"] = reported(driver, "Coord_X_D")

    # Undo takes the typed value back, redo puts it again.
    driver.find_element("id", "undo").click()
    wait_reported(driver, "Coord_X_D", x0 + 1, "undo")
    result["undone"] = reported(driver, "Coord_X_D")
    driver.find_element("id", "redo").click()
    wait_reported(driver, "Coord_X_D", 190, "redo")
    result["redone"] = reported(driver, "Coord_X_D")
    # And the keyboard's undo, twice: the angle, then Y.
    driver.find_element("id", "slot-D").click()
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    wait_reported(driver, "Coord_X_D", x0 + 1, "ctrl+z")
    ActionChains(driver).key_down(Keys.CONTROL).send_keys("z").key_up(Keys.CONTROL).perform()
    wait_reported(driver, "Angle_D", a0, "ctrl+z")
    result["keyboard_undone"] = slot_values(driver, "D")
    time.sleep(1.2)  # a state poll and the seams of these values
    driver.find_element("id", "slot-panel").screenshot(screenshot)

    # Revert: the values loaded at start, everywhere.
    driver.find_element("id", "revert").click()
    for name in ("Coord_X_D", "Coord_Y_D", "Angle_D"):
        wait_reported(driver, name, result["loaded"][name], "revert")
    result["reverted"] = slot_values(driver, "D")

    # Fit from the newest camera record, shown beside the values, then accepted.
    driver.find_element("id", "fit").click()
    wait_until(lambda: driver.find_element("id", "proposal").is_displayed(), 30, "the fit's proposal")
    result["proposal"] = [[cell.text for cell in row.find_elements("tag name", "td")]
                          for row in driver.find_elements("css selector", "#proposal-values tr")]
    result["proposal_seams"] = [[cell.text for cell in row.find_elements("tag name", "td")]
                                for row in driver.find_elements("css selector", "#proposal-seams tr")]
    result["fit_message"] = driver.find_element("id", "message").text
    driver.find_element("id", "slot-panel").screenshot(screenshot.replace(".png", "-fit.png"))
    driver.find_element("id", "accept").click()
    for name, _, proposed in result["proposal"]:
        wait_reported(driver, name, proposed, "accepting the fit")
    result["after_fit"] = {row.get_attribute("data-param"): row.find_element("css selector", ".reported").text
                           for row in driver.find_elements("css selector", "#parameters tr")}
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
