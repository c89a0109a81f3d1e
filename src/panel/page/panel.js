"use strict";

// The Tarnix panel inside the editor. It finds the running Tarnix through the
// extension ("pairing"), asks Tarnix itself for shots and documents, and asks
// the extension to bring documents into the editor ("open", "insert",
// "drag").

const defaultServer = "http://127.0.0.1:7749";
const state = { studio: null, timeline: {}, results: [], asking: false, again: false };

function $(id) { return document.getElementById(id); }

function post(op, args) {
  return window.webkit.messageHandlers.finalCut.postMessage(Object.assign({ op: op }, args || {}));
}

function say(text, kind) {
  const line = $("status");
  line.textContent = text || "";
  line.className = "status" + (kind ? " " + kind : "");
}

// One call to Tarnix's server with the studio's token.
async function server(route, body) {
  const answer = await fetch(state.studio.url + route, {
    method: "POST",
    headers: { "Authorization": "Bearer " + state.studio.token, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  const json = await answer.json().catch(() => ({}));
  if (!answer.ok) throw new Error(json.error || "Tarnix answered " + answer.status);
  return json;
}

function useStudio(studio) {
  state.studio = studio;
  const label = $("studio");
  label.textContent = "Paired with " + studio.url.replace(/^http:\/\//, "");
  label.className = "studio paired";
  search();
}

async function findStudio() {
  try {
    const answer = await post("pairing");
    if (answer.found.length > 0) return useStudio(answer.found[0]);
    $("studio").textContent = "Tarnix is not open";
  } catch (failure) {
    say(failure.message, "error");
  }
}

async function pair() {
  const url = state.studio ? state.studio.url : defaultServer;
  say("Waiting for Tarnix to allow this panel…");
  try {
    const answer = await fetch(url + "/pair", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ name: state.timeline.host || "Final Cut Pro" }),
    });
    const json = await answer.json().catch(() => ({}));
    if (!answer.ok) throw new Error(json.error || "Tarnix answered " + answer.status);
    say("Paired with Tarnix.", "done");
    useStudio({ url: json.url, token: json.token });
  } catch (failure) {
    say(failure.message === "Failed to fetch" ? "Tarnix is not open." : failure.message, "error");
  }
}

function clock(seconds, frame) {
  if (typeof seconds !== "number") return "";
  const whole = Math.floor(seconds);
  const pad = (n) => String(n).padStart(2, "0");
  let text = Math.floor(whole / 3600) + ":" + pad(Math.floor(whole / 60) % 60) + ":" + pad(whole % 60);
  if (typeof frame === "number" && frame > 0) text += ":" + pad(Math.floor((seconds - whole) / frame + 1e-6));
  return text;
}

function showTimeline(info) {
  state.timeline = info;
  const sequence = info.sequence;
  $("sequence").textContent = sequence ? sequence.name : info.host ? "No project open" : "Final Cut Pro is not showing a timeline";
  $("library").textContent = info.libraryName ? "in " + info.libraryName : "";
  const frame = sequence ? sequence.frame : undefined;
  $("playhead").textContent = clock(info.playhead, frame);
}

// One question at a time; changes that arrive meanwhile ask once more after.
async function readTimeline() {
  if (state.asking) {
    state.again = true;
    return;
  }
  state.asking = true;
  try {
    showTimeline(await post("timeline"));
  } catch (failure) {
    say(failure.message, "error");
  } finally {
    state.asking = false;
    if (state.again) {
      state.again = false;
      readTimeline();
    }
  }
}

function rangeOf(result) {
  return { shot: result.shot, in: result.in !== undefined ? result.in : result.start,
           out: result.out !== undefined ? result.out : result.end };
}

function documentRequest(result) {
  return {
    url: state.studio.url + "/call/export_ranges",
    token: state.studio.token,
    body: JSON.stringify({ ranges: [rangeOf(result)], format: "finalCut" }),
  };
}

function pictureOf(result) {
  return state.studio.url + "/thumb?shot=" + result.shot + "&token=" + encodeURIComponent(state.studio.token);
}

async function openInFinalCut(result) {
  say("Opening " + result.clip + " in Final Cut Pro…");
  try {
    const written = { ranges: [rangeOf(result)], format: "finalCut", write: true, event: "Tarnix" };
    if (state.timeline.library) written.library = state.timeline.library;
    const exported = await server("/call/export_ranges", written);
    const opened = await post("open", { path: exported.path });
    say(opened.library ? "Opened in " + opened.library + "." : "Opened in Final Cut Pro.", "done");
  } catch (failure) {
    say(failure.message, "error");
  }
}

async function insert(result, connect) {
  say((connect ? "Connecting " : "Inserting ") + result.clip + "…");
  try {
    await post("insert", Object.assign(documentRequest(result), { connect: connect }));
    say(connect ? "Connected to the timeline." : "Inserted into the timeline.", "done");
  } catch (failure) {
    say(failure.message, "error");
  }
}

function armDrag(result) {
  const request = Object.assign(documentRequest(result), { picture: pictureOf(result), name: result.clip });
  post("drag", request).catch((failure) => say(failure.message, "error"));
}

function button(text, action) {
  const made = document.createElement("button");
  made.type = "button";
  made.textContent = text;
  made.addEventListener("mousedown", (event) => event.stopPropagation());
  made.addEventListener("click", action);
  return made;
}

function showResults(results) {
  state.results = results;
  const list = $("results");
  list.textContent = "";
  if (results.length === 0) {
    const empty = document.createElement("li");
    empty.className = "empty";
    empty.textContent = "No shots found.";
    list.appendChild(empty);
    return;
  }
  for (const result of results) {
    const item = document.createElement("li");
    item.className = "result";
    item.dataset.shot = result.shot;
    const picture = document.createElement("img");
    picture.alt = "";
    picture.draggable = false;
    picture.src = pictureOf(result);
    const about = document.createElement("div");
    about.className = "about";
    const clip = document.createElement("span");
    clip.className = "clip";
    clip.textContent = result.clip;
    const time = document.createElement("span");
    time.className = "time";
    const range = rangeOf(result);
    time.textContent = (range.out - range.in).toFixed(1) + " s";
    about.append(clip, time);
    const actions = document.createElement("div");
    actions.className = "actions";
    actions.append(button("Open", () => openInFinalCut(result)), button("Insert", () => insert(result, false)),
                   button("Connect", () => insert(result, true)));
    item.append(picture, about, actions);
    item.addEventListener("mousedown", () => armDrag(result));
    list.appendChild(item);
  }
}

async function search() {
  if (!state.studio) return;
  try {
    const answer = await server("/call/search", { query: $("query").value, limit: 24 });
    showResults(answer.results);
  } catch (failure) {
    say(failure.message, "error");
  }
}

window.addEventListener("finalcut", () => readTimeline());
window.addEventListener("finalcutdrag", (event) => {
  const detail = event.detail || {};
  if (detail.how === "failed") say(detail.why, "error");
  else if (detail.how === "dropped") say("Dropped into Final Cut Pro.", "done");
});

document.addEventListener("DOMContentLoaded", () => {
  $("pair").addEventListener("click", pair);
  $("search").addEventListener("submit", (event) => {
    event.preventDefault();
    search();
  });
  readTimeline();
  findStudio();
});
