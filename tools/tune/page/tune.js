// The page of skyplan-tune: controls from the component's declarations,
// each change sent at once and shown as the component then reports it.
"use strict";

const token = new URLSearchParams(location.search).get("token") || "";
const rows = new Map();          // parameter name -> {row, input, reported, param}
const wanted = new Map();        // parameter name -> the value last asked for, else as reported
let lastState = null;
let building = false;

function $(id) { return document.getElementById(id); }

function say(text, isError) {
  const message = $("message");
  message.textContent = text;
  message.className = isError ? "error" : "";
}

async function post(path, body) {
  const headers = {};
  if (token) headers["X-Tune-Token"] = token;
  const init = { method: "POST", headers };
  if (body !== undefined) {
    headers["Content-Type"] = "application/json";
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  if (!response.ok) throw new Error((await response.text()).trim());
  return response;
}

function withToken(path) {
  return token ? path + (path.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(token) : path;
}

// ---- sending values: one request in flight, carrying the newest value of
// every parameter changed since the one before
const pending = new Map();
const inFlight = new Set();
let sending = false;

function send(name, value) { sendValues({ [name]: value }); }

function sendValues(values) {
  for (const [name, value] of Object.entries(values)) {
    pending.set(name, String(value));
    wanted.set(name, String(value));
  }
  if (!sending) flush();
}

async function flush() {
  if (sending || !pending.size) return;
  const batch = Object.fromEntries(pending);
  pending.clear();
  sending = true;
  for (const name of Object.keys(batch)) inFlight.add(name);
  try {
    const response = await post("api/set", batch);
    const answer = await response.json();
    for (const name of Object.keys(batch)) inFlight.delete(name);
    for (const [key, reported] of Object.entries(answer.values)) showReported(key, reported);
    say(Object.keys(batch).map(name => name + " = " + answer.values[name]).join(", "), false);
  } catch (error) {
    say(error.message, true);
    for (const name of Object.keys(batch)) {
      inFlight.delete(name);
      const entry = rows.get(name);
      if (entry && !pending.has(name)) {
        wanted.set(name, entry.reported.textContent);
        setControl(entry, entry.reported.textContent);
      }
    }
  } finally {
    sending = false;
    renderSlot();
    if (pending.size) flush(); else refreshSeams();
  }
}

// ---- controls
function setControl(entry, value) {
  const { param, input } = entry;
  if (param.widget === "radio") {
    for (const button of input.querySelectorAll("input")) button.checked = button.value === value;
  } else if (document.activeElement !== input || param.widget === "slider") {
    if (!inFlight.has(param.name) && !pending.has(param.name)) input.value = value;
  }
}

function showReported(name, value) {
  const entry = rows.get(name);
  if (!entry) return;
  entry.reported.textContent = value;
  if (!inFlight.has(name) && !pending.has(name)) {
    wanted.set(name, value);
    setControl(entry, value);
  }
}

function makeControl(param) {
  const c = param.constraint;
  if (param.widget === "radio") {
    const group = document.createElement("span");
    group.id = "p-" + param.name;
    for (const choice of c.choices) {
      const label = document.createElement("label");
      const button = document.createElement("input");
      button.type = "radio";
      button.name = "radio-" + param.name;
      button.value = choice;
      button.addEventListener("change", () => { if (button.checked) change({ [param.name]: choice }, param.name); });
      label.append(button, " " + choice + " ");
      group.append(label);
    }
    return group;
  }
  const input = document.createElement("input");
  input.id = "p-" + param.name;
  if (param.widget === "slider" || param.widget === "spin") {
    input.type = param.widget === "slider" ? "range" : "number";
    if (c.min !== undefined) input.min = c.min;
    if (c.max !== undefined) input.max = c.max;
    input.step = param.step;
  } else {
    input.type = "text";
  }
  if (param.widget === "slider") {
    // Sent as it moves; one step of the history from where the move began.
    input.addEventListener("input", () => {
      if (input.dataset.from === undefined) input.dataset.from = currentValue(param.name);
      send(param.name, input.value);
    });
    input.addEventListener("change", () => {
      const from = input.dataset.from;
      delete input.dataset.from;
      if (from !== undefined) recordStep(param.name, from, input.value, param.name);
    });
  } else {
    input.addEventListener("change", () => change({ [param.name]: input.value }, param.name));
  }
  return input;
}

function buildControls(parameters) {
  const body = $("parameters");
  body.textContent = "";
  rows.clear();
  for (const param of parameters) {
    const row = document.createElement("tr");
    row.dataset.param = param.name;
    const name = document.createElement("td");
    name.textContent = param.name;
    name.title = param.constraint.text || "no constraint";
    const control = document.createElement("td");
    const input = makeControl(param);
    control.append(input);
    if (param.constraint.text) {
      const range = document.createElement("small");
      range.textContent = " " + param.constraint.text;
      control.append(range);
    }
    const reported = document.createElement("td");
    reported.className = "reported";
    reported.id = "v-" + param.name;
    row.append(name, control, reported);
    body.append(row);
    const entry = { row, input, reported, param };
    rows.set(param.name, entry);
    showReported(param.name, param.value);
  }
}

// ---- state
function render(state) {
  $("component").textContent = state.component;
  $("type").textContent = state.type + (state.set ? ", set " + state.set : "");
  const badge = $("state");
  badge.textContent = state.state;
  badge.className = "state " + state.state;
  const names = state.parameters.map(p => p.name).join(",");
  if (!lastState || lastState.parameters.map(p => p.name).join(",") !== names) buildControls(state.parameters);
  for (const param of state.parameters) {
    showReported(param.name, param.value);
    const entry = rows.get(param.name);
    if (entry) entry.row.classList.toggle("problem", !!param.problem);
  }
  const note = $("note");
  note.hidden = !state.appliesAtActivation;
  note.textContent = state.appliesAtActivation
    ? state.component + " reads its configuration when it is activated: changes apply at its next activation (Deactivate, then Activate)."
    : "";
  if (state.state === "ERROR") {
    say("ERROR" + (state.problems.length ? ": " + state.problems.join("; ") +
        " (correct it, then Reset and Activate)" : ": the component failed (see its output); Reset, then Activate"), true);
  } else if (state.state === "UNREACHABLE") {
    say(state.unreachable || "the component does not answer", true);
  } else if (lastState && (lastState.state === "ERROR" || lastState.state === "UNREACHABLE")) {
    say("", false);
  }
  renderStream(state.stream, state.outlines.length > 0);
  const first = !lastState;
  lastState = state;
  if (first) edits.loaded = new Map(state.parameters.map(p => [p.name, p.value]));
  renderSlotPanel(state);
  drawOutlines();
}

function renderStream(stream, hasOutlines) {
  const image = $("composite");
  const status = $("stream-status");
  if (!stream) {
    $("frame").hidden = true;
    $("fps").textContent = "";
    $("outlines-toggle").hidden = true;
    status.textContent = "This component has no image stream: controls only.";
    return;
  }
  $("frame").hidden = false;
  // Outlines only where the parameters place slots (the composer's).
  $("outlines-toggle").hidden = !hasOutlines;
  if (!image.src) image.src = withToken("stream.mjpg");
  $("fps").textContent = stream.fps.toFixed(1) + " FPS";
  status.textContent = stream.connected
    ? "composite from " + stream.port + (stream.frames ? "" : " (no composite yet)")
    : "not connected to " + stream.port + ": " + stream.problem;
}

function drawOutlines() {
  const canvas = $("overlay");
  const image = $("composite");
  const width = image.naturalWidth || 471, height = image.naturalHeight || 495;
  if (canvas.width !== width || canvas.height !== height) { canvas.width = width; canvas.height = height; }
  const context = canvas.getContext("2d");
  context.clearRect(0, 0, width, height);
  if (!lastState) return;
  const all = $("outlines").checked;
  const colours = ["#ff3030", "#ff9900", "#f0e000", "#30d030", "#00c0ff", "#3060ff", "#c040ff", "#ff40a0"];
  context.font = "bold 20px sans-serif";
  lastState.outlines.forEach((outline, i) => {
    if (!all && outline.slot !== selected) return;
    const colour = colours["ABCDEFGH".indexOf(outline.slot)] || colours[i % 8];
    context.strokeStyle = colour;
    context.fillStyle = colour;
    context.setLineDash(outline.shown ? [] : [6, 4]);
    context.lineWidth = outline.slot === selected ? 4 : 2;
    context.strokeRect(outline.x + 1, outline.y + 1, outline.width - 2, outline.height - 2);
    context.fillText(outline.slot, outline.x + 6, outline.y + 22);
  });
}

async function poll() {
  if (!building) {
    building = true;
    try {
      const response = await fetch(withToken("api/state"));
      if (!response.ok) throw new Error((await response.text()).trim());
      render(await response.json());
      refreshSeams();
    } catch (error) {
      say("skyplan-tune does not answer: " + error.message, true);
    } finally {
      building = false;
    }
  }
}

async function changeState(verb) {
  try {
    const answer = await (await post("api/" + verb)).json();
    say(verb + ": " + answer.state, false);
  } catch (error) {
    say(error.message, true);
  }
  poll();
}

async function save() {
  try {
    const response = await post("api/save");
    if ((response.headers.get("Content-Type") || "").startsWith("application/json")) {
      say("saved to " + (await response.json()).saved, false);
      return;
    }
    const disposition = response.headers.get("Content-Disposition") || "";
    const match = /filename="([^"]+)"/.exec(disposition);
    const link = document.createElement("a");
    link.href = URL.createObjectURL(await response.blob());
    link.download = match ? match[1] : "component.conf";
    link.click();
    URL.revokeObjectURL(link.href);
    say("configuration file downloaded", false);
  } catch (error) {
    say(error.message, true);
  }
}

window.addEventListener("DOMContentLoaded", () => {
  for (const verb of ["activate", "deactivate", "reset"]) $(verb).addEventListener("click", () => changeState(verb));
  $("save").addEventListener("click", save);
  $("outlines").addEventListener("change", drawOutlines);
  $("composite").addEventListener("load", drawOutlines);
  setUpSlotPanel();
  poll();
  setInterval(poll, 1000);
});
