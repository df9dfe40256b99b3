// The page's tools for aligning cameras: one slot selected at a time (by a
// click on the composite or its letter) with its position, angle and switch
// together, typed values checked before they are sent, keyboard nudges, undo,
// redo and revert of every change, the slot's camera frame, the seams of
// every neighbouring pair, and the placement fit. Uses tune.js's state.
"use strict";

const SLOTS = "ABCDEFGH";
let selected = null;             // slot letter
const edits = { loaded: null, undo: [], redo: [] };
const kMaxSteps = 1000;          // the oldest steps go first
let lastSeams = new Map();       // pair -> difference as shown last
let seamTrend = new Map();       // pair -> difference before the last change
let seamsBusy = false;
let proposal = null;

function hasSlots() { return !!lastState && lastState.outlines.length > 0; }

function currentValue(name) {
  if (wanted.has(name)) return wanted.get(name);
  const entry = rows.get(name);
  return entry ? entry.reported.textContent : undefined;
}

// "" when value satisfies the parameter's constraint, else why not, as the
// server words it.
function checkTyped(param, value) {
  const c = param.constraint;
  if (c.choices) return c.choices.includes(value) ? "" : param.name + ": " + value + " is not one of " + c.text;
  if (c.min === undefined && c.max === undefined) return "";
  const text = String(value).trim();
  // Whole-number bounds take whole numbers only, as the server checks.
  const whole = [c.min, c.max].every(b => b === undefined || Number.isInteger(b));
  if (whole ? !/^[+-]?\d+$/.test(text) : !(text !== "" && Number.isFinite(Number(text))))
    return param.name + ": " + value + " is not a" + (whole ? " whole" : "") + " number (" + c.text + ")";
  const number = Number(text);
  if ((c.min !== undefined && number < c.min) || (c.max !== undefined && number > c.max))
    return param.name + ": " + text + " is outside " + c.text;
  return "";
}

// ---- changes, each one step of the history
function change(values, what) {
  for (const [name, value] of Object.entries(values)) {
    const entry = rows.get(name);
    const problem = entry ? checkTyped(entry.param, String(value)) : "";
    if (problem) {
      say(problem + " (not sent)", true);
      if (entry) setControl(entry, currentValue(name));
      return false;
    }
  }
  const step = {};
  for (const [name, value] of Object.entries(values)) {
    const before = currentValue(name);
    if (before !== undefined && String(before) !== String(value)) step[name] = [String(before), String(value)];
  }
  if (!Object.keys(step).length) return false;
  pushStep({ what, step });
  apply(step, 1);
  return true;
}

function pushStep(entry) {
  edits.undo.push(entry);
  if (edits.undo.length > kMaxSteps) edits.undo.shift();
  edits.redo.length = 0;
}

// A change already sent (a slider's move), as one step.
function recordStep(name, before, after, what) {
  if (String(before) === String(after)) return;
  pushStep({ what, step: { [name]: [String(before), String(after)] } });
  renderHistory();
}

function apply(step, side) {
  const values = {};
  for (const [name, pair] of Object.entries(step)) values[name] = pair[side];
  sendValues(values);
  renderHistory();
}

function undo() {
  const entry = edits.undo.pop();
  if (!entry) return;
  edits.redo.push(entry);
  apply(entry.step, 0);
  say("undone: " + entry.what, false);
}

function redo() {
  const entry = edits.redo.pop();
  if (!entry) return;
  edits.undo.push(entry);
  apply(entry.step, 1);
  say("redone: " + entry.what, false);
}

function revert() {
  if (!edits.loaded) return;
  const values = {};
  for (const [name, value] of edits.loaded) if (rows.has(name)) values[name] = value;
  if (!change(values, "revert to the values loaded at start")) say("nothing to revert", false);
}

function renderHistory() {
  $("undo").disabled = !edits.undo.length;
  $("redo").disabled = !edits.redo.length;
  $("undo").title = edits.undo.length ? "undo " + edits.undo[edits.undo.length - 1].what : "";
  $("redo").title = edits.redo.length ? "redo " + edits.redo[edits.redo.length - 1].what : "";
  $("revert").disabled = !edits.loaded || [...edits.loaded].every(([n, v]) => !rows.has(n) || currentValue(n) === v);
}

// ---- the selected slot
function slotParam(axis, slot) {
  const entry = rows.get(axis + slot);
  return entry ? entry.param : null;
}

function select(slot) {
  if (!SLOTS.includes(slot) || !hasSlots()) return;
  selected = slot;
  for (const button of $("slot-letters").children) button.classList.toggle("selected", button.textContent === slot);
  $("slot-fields").hidden = false;
  $("slot-name").textContent = slot;
  for (const input of $("slot-fields").querySelectorAll("input[data-axis]")) {
    const param = slotParam(input.dataset.axis, slot);
    input.parentElement.hidden = !param;
    if (!param) continue;
    input.min = param.constraint.min ?? "";
    input.max = param.constraint.max ?? "";
    input.step = param.step || 1;
    input.nextElementSibling.textContent = param.constraint.text || "";
    input.classList.remove("invalid");
  }
  $("slot-display").parentElement.hidden = !rows.has("Display_" + slot);
  renderSlot(true);
  showCamera();
  drawOutlines();
}

function renderSlot(force) {
  if (!selected) return;
  for (const input of $("slot-fields").querySelectorAll("input[data-axis]")) {
    const name = input.dataset.axis + selected;
    if (!rows.has(name)) continue;
    if (force || document.activeElement !== input) {
      input.value = currentValue(name);
      input.classList.remove("invalid");
    }
  }
  const display = currentValue("Display_" + selected);
  $("slot-display").checked = display === "On";
  renderHistory();
}

function typed(input) {
  const name = input.dataset.axis + selected;
  const entry = rows.get(name);
  if (!entry) return;
  if (input.value.trim() === "") return renderSlot(true);  // emptied: nothing to send
  const problem = checkTyped(entry.param, input.value);
  input.classList.toggle("invalid", !!problem);
  if (problem) {
    say(problem + " (not sent)", true);
    return;
  }
  change({ [name]: String(Number(input.value)) }, name + " typed");
}

function nudge(axis, by) {
  const name = axis + selected;
  const entry = rows.get(name);
  if (!entry) return false;
  const c = entry.param.constraint;
  let value = Number(currentValue(name)) + by;
  if (c.min !== undefined) value = Math.max(c.min, value);
  if (c.max !== undefined) value = Math.min(c.max, value);
  change({ [name]: String(value) }, name + (by > 0 ? " +" : " ") + by);
  return true;
}

function onKey(event) {
  const target = event.target;
  const typing = target && (target.tagName === "TEXTAREA" || target.tagName === "SELECT" ||
    (target.tagName === "INPUT" && target.type !== "checkbox" && target.type !== "button"));
  if (typing) return;  // fields, sliders and switches keep their own keys
  const key = event.key;
  if ((event.ctrlKey || event.metaKey) && !event.altKey) {
    if (key === "z" || key === "Z") { event.shiftKey ? redo() : undo(); event.preventDefault(); }
    else if (key === "y" || key === "Y") { redo(); event.preventDefault(); }
    return;
  }
  if (!selected || event.altKey) return;
  const step = event.shiftKey ? 10 : 1;
  const angleStep = (slotParam("Angle_", selected) || {}).step || 1;
  const moves = {
    ArrowLeft: ["Coord_X_", -step], ArrowRight: ["Coord_X_", step],
    ArrowUp: ["Coord_Y_", -step], ArrowDown: ["Coord_Y_", step],
    "[": ["Angle_", -angleStep], "]": ["Angle_", angleStep],
  };
  const move = moves[key];
  if (move && nudge(move[0], move[1])) event.preventDefault();
}

// The slot under a click on the composite: of the outlines holding the
// point, the one whose middle is nearest.
function slotAt(event) {
  const image = $("composite");
  const box = image.getBoundingClientRect();
  const scaleX = (image.naturalWidth || box.width) / box.width;
  const scaleY = (image.naturalHeight || box.height) / box.height;
  const x = (event.clientX - box.left) * scaleX, y = (event.clientY - box.top) * scaleY;
  let best = null, bestDistance = Infinity;
  for (const o of lastState.outlines) {
    if (x < o.x || x >= o.x + o.width || y < o.y || y >= o.y + o.height) continue;
    const distance = Math.hypot(x - (o.x + o.width / 2), y - (o.y + o.height / 2));
    if (distance < bestDistance) { bestDistance = distance; best = o.slot; }
  }
  return best;
}

// ---- camera frame and seams
function showCamera() {
  const capture = lastState && lastState.capture;
  const view = $("camera-view");
  view.hidden = !capture || !capture.available || !selected;
  if (view.hidden) return;
  const source = withToken("camera.mjpg?slot=" + selected);
  if ($("camera").getAttribute("src") !== source) $("camera").src = source;
  $("camera-status").textContent = capture.connected
    ? "camera frame of slot " + selected + " from " + capture.port
    : "not connected to " + capture.port + ": " + capture.problem;
}

async function refreshSeams() {
  const capture = lastState && lastState.capture;
  if (!hasSlots() || !capture || !capture.available) {
    $("seam-status").textContent = capture && !capture.available ? "Seams need the camera frames (--capture)." : "";
    return;
  }
  if (seamsBusy) return;
  seamsBusy = true;
  try {
    const response = await fetch(withToken("api/seams"));
    if (!response.ok) throw new Error((await response.text()).trim());
    renderSeams((await response.json()).seams);
    $("seam-status").textContent = "mean difference per channel where the pair overlaps (0 = they agree)";
  } catch (error) {
    $("seam-status").textContent = error.message;
  } finally {
    seamsBusy = false;
  }
}

function figure(value) { return value < 0 ? "–" : value.toFixed(1); }

function renderSeams(seams) {
  const body = $("seam-rows");
  body.textContent = "";
  for (const seam of seams) {
    const previous = lastSeams.get(seam.pair);
    if (previous !== undefined && Math.abs(previous - seam.after) > 0.05) seamTrend.set(seam.pair, previous);
    lastSeams.set(seam.pair, seam.after);
    const was = seamTrend.get(seam.pair);
    const row = document.createElement("tr");
    row.dataset.pair = seam.pair;
    const trend = document.createElement("td");
    if (was !== undefined && seam.after >= 0 && was >= 0) {
      const better = seam.after < was;
      trend.className = better ? "better" : "worse";
      trend.textContent = (better ? "better" : "worse") + " (was " + figure(was) + ")";
    }
    if (seam.problem) trend.textContent = seam.problem;
    row.append(cell(seam.pair), cell(seam.overlap + " px"), cell(figure(seam.after)), trend);
    body.append(row);
  }
}

function cell(text) {
  const td = document.createElement("td");
  td.textContent = text;
  return td;
}

// ---- the fit
async function fit() {
  $("fit").disabled = true;
  say("fitting from the newest camera record…", false);
  try {
    proposal = await (await post("api/fit")).json();
    showProposal();
    const moved = proposal.changes.filter(c => c.changed).length;
    say("Fit proposes " + moved + " changed values (" + proposal.seconds.toFixed(2) + " s): accept or discard", false);
  } catch (error) {
    say(error.message, true);
  } finally {
    $("fit").disabled = false;
  }
}

function showProposal() {
  const values = $("proposal-values");
  values.textContent = "";
  for (const c of proposal.changes) {
    const row = document.createElement("tr");
    row.dataset.param = c.name;
    row.classList.toggle("changed", c.changed);
    row.append(cell(c.name), cell(c.current), cell(c.proposed));
    values.append(row);
  }
  const seams = $("proposal-seams");
  seams.textContent = "";
  for (const s of proposal.seams) {
    const row = document.createElement("tr");
    row.append(cell(s.pair), cell(s.overlap + " px"), cell(figure(s.before) + " → " + figure(s.after)),
      cell(s.fitted ? "fitted" : "not fitted: " + s.problem));
    seams.append(row);
  }
  $("proposal").hidden = false;
}

function acceptProposal() {
  if (!proposal) return;
  const values = {};
  for (const c of proposal.changes) if (c.changed) values[c.name] = c.proposed;
  proposal = null;
  $("proposal").hidden = true;
  say(change(values, "the fit") ? "fit accepted" : "the fit changes nothing", false);
}

function discardProposal() {
  proposal = null;
  $("proposal").hidden = true;
  say("fit discarded", false);
}

// ---- set-up and state
function renderSlotPanel(state) {
  $("slot-panel").hidden = !hasSlots();
  if (!hasSlots()) return;
  const capture = state.capture;
  const fitButton = $("fit");
  const offered = capture && capture.available;
  if (!offered) fitButton.disabled = true;
  fitButton.title = offered ? "fit the placement from the newest record of " + capture.port : capture.reason;
  $("fit-why").textContent = offered ? (capture.connected ? "" : "not connected to " + capture.port + ": " + capture.problem) : capture.reason;
  renderSlot(false);
  showCamera();
}

function setUpSlotPanel() {
  for (const slot of SLOTS) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = slot;
    button.id = "slot-" + slot;
    button.addEventListener("click", () => select(slot));
    $("slot-letters").append(button);
  }
  for (const input of $("slot-fields").querySelectorAll("input[data-axis]")) {
    input.addEventListener("change", () => typed(input));
    input.addEventListener("keydown", event => { if (event.key === "Enter") input.blur(); });
  }
  $("slot-display").addEventListener("change", () =>
    change({ ["Display_" + selected]: $("slot-display").checked ? "On" : "Off" }, "Display_" + selected));
  $("frame").addEventListener("click", event => {
    if (!hasSlots()) return;
    const slot = slotAt(event);
    if (slot) select(slot);
  });
  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  $("revert").addEventListener("click", revert);
  $("fit").addEventListener("click", fit);
  $("accept").addEventListener("click", acceptProposal);
  $("discard").addEventListener("click", discardProposal);
  document.addEventListener("keydown", onKey);
}
