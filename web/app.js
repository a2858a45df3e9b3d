// The page of attr_serve: asks the service, draws each answer as a graph in
// plain SVG (the colours are those of community_dot's pictures).
'use strict';

const FILL = ['#ffffff', '#fdd49e', '#fc8d59', '#d7301f', '#7f0000'];
const STROKE = ['#c6dbef', '#9ecae1', '#6baed6', '#3182bd', '#08519c'];
const SVG = 'http://www.w3.org/2000/svg';

let health = null;

function $(id) { return document.getElementById(id); }

function tokens(text) {
  return text.split(',').map((s) => s.trim()).filter((s) => s.length > 0);
}

// Ids go as numbers; anything else as a name for the service to look up.
function items(text) {
  return tokens(text).map((s) => (/^\d+$/.test(s) ? Number(s) : s));
}

function setStatus(text, ok) {
  const s = $('status');
  s.textContent = text;
  s.className = ok ? 'ok' : '';
}

async function ask(body) {
  const res = await fetch('/api/query', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const answer = await res.json();
  if (!res.ok) throw new Error(answer.error || ('HTTP ' + res.status));
  return answer;
}

// Shade of a vertex carrying `carried` of `kwq` query keywords, so that
// carrying all of them is always the darkest.
function shade(carried, kwq) {
  if (carried === 0) return 0;
  if (kwq === 1) return 4;
  return 1 + Math.floor(((carried - 1) * 3) / Math.max(kwq - 1, 1));
}

// A force layout (repulsion between all pairs, springs along edges), from a
// fixed start so that the same answer is always drawn the same way.
function layout(n, edges, index) {
  const x = new Float64Array(n), y = new Float64Array(n);
  for (let i = 0; i < n; ++i) {
    const a = (2 * Math.PI * i) / Math.max(n, 1), r = 1 + (i % 7) * 0.05;
    x[i] = Math.cos(a) * r;
    y[i] = Math.sin(a) * r;
  }
  if (n < 2) return { x, y };
  const k = Math.sqrt(4 / n);
  const rounds = Math.max(40, Math.min(300, Math.floor(3e7 / (n * n))));
  const dx = new Float64Array(n), dy = new Float64Array(n);
  let temp = 0.2;
  for (let round = 0; round < rounds; ++round) {
    dx.fill(0);
    dy.fill(0);
    for (let i = 0; i < n; ++i) {
      for (let j = i + 1; j < n; ++j) {
        let ex = x[i] - x[j], ey = y[i] - y[j];
        let d2 = ex * ex + ey * ey;
        if (d2 < 1e-9) { ex = 1e-3 * ((i % 3) - 1 || 1); ey = 1e-3; d2 = 2e-6; }
        const f = (k * k) / d2;
        dx[i] += ex * f; dy[i] += ey * f;
        dx[j] -= ex * f; dy[j] -= ey * f;
      }
    }
    for (const e of edges) {
      const i = index.get(e[0]), j = index.get(e[1]);
      const ex = x[i] - x[j], ey = y[i] - y[j];
      const d = Math.sqrt(ex * ex + ey * ey) + 1e-9;
      const f = d / k;
      dx[i] -= ex * f; dy[i] -= ey * f;
      dx[j] += ex * f; dy[j] += ey * f;
    }
    for (let i = 0; i < n; ++i) {
      const d = Math.sqrt(dx[i] * dx[i] + dy[i] * dy[i]) + 1e-9;
      const step = Math.min(d, temp);
      x[i] += (dx[i] / d) * step;
      y[i] += (dy[i] / d) * step;
    }
    temp = Math.max(0.002, temp * 0.97);
  }
  return { x, y };
}

function el(name, attrs, parent) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
  if (parent) parent.appendChild(e);
  return e;
}

function draw(answer) {
  const vs = answer.vertices, n = vs.length;
  const index = new Map(vs.map((v, i) => [v, i]));
  const { x, y } = layout(n, answer.edges, index);
  const W = 720, H = 540, pad = 24;
  let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
  for (let i = 0; i < n; ++i) {
    x0 = Math.min(x0, x[i]); x1 = Math.max(x1, x[i]);
    y0 = Math.min(y0, y[i]); y1 = Math.max(y1, y[i]);
  }
  // Room at the sides and below for the names written under vertices.
  const named = answer.vertex_names && n <= 40, px = named ? 60 : pad;
  const sx = (v) => px + ((v - x0) / (x1 - x0 || 1)) * (W - 2 * px);
  const sy = (v) => pad + ((v - y0) / (y1 - y0 || 1)) * (H - 2 * pad - (named ? 12 : 0));
  const svg = el('svg', { class: 'community', viewBox: `0 0 ${W} ${H}`, role: 'img' });
  el('title', {}, svg).textContent = `${n} vertices, ${answer.edges.length} edges`;
  let tmin = Infinity, tmax = 0;
  for (const e of answer.edges) { tmin = Math.min(tmin, e[2]); tmax = Math.max(tmax, e[2]); }
  const edgeLayer = el('g', { class: 'edges' }, svg);
  for (const e of answer.edges) {
    const i = index.get(e[0]), j = index.get(e[1]);
    const step = tmax > tmin ? Math.floor(((e[2] - tmin) * 4) / (tmax - tmin)) : 2;
    const width = tmax > tmin ? 0.6 + ((e[2] - tmin) * 3) / (tmax - tmin) : 1.5;
    const line = el('line', {
      class: 'edge', x1: sx(x[i]), y1: sy(y[i]), x2: sx(x[j]), y2: sy(y[j]),
      stroke: STROKE[step], 'stroke-width': width.toFixed(1),
    }, edgeLayer);
    el('title', {}, line).textContent = `${e[0]} - ${e[1]}: trussness ${e[2]}`;
  }
  const query = new Set(answer.query.vertices);
  const kwq = new Set(answer.query.keywords).size;
  const r = n > 200 ? 4 : n > 60 ? 6 : 9;
  const vertexLayer = el('g', { class: 'vertices' }, svg);
  for (let i = 0; i < n; ++i) {
    const v = vs[i], carried = answer.keywords_carried[i];
    const s = shade(carried, kwq);
    const c = el('circle', {
      class: query.has(v) ? 'vertex query' : 'vertex', cx: sx(x[i]), cy: sy(y[i]), r,
      fill: FILL[s], 'data-id': v,
    }, vertexLayer);
    const name = answer.vertex_names && answer.vertex_names[i];
    el('title', {}, c).textContent =
      `vertex ${v}${name ? ' (' + name + ')' : ''}: ${carried} of ${kwq} query keywords` +
      (query.has(v) ? ', a query vertex' : '');
    if (r >= 9) {
      el('text', { class: 'label', x: sx(x[i]), y: sy(y[i]), fill: s >= 3 ? '#fff' : '#000' }, vertexLayer)
        .textContent = String(v);
    }
    // Names of a small community are written under their vertices.
    if (name && named) {
      el('text', { class: 'label name', x: sx(x[i]), y: sy(y[i]) + r + 7 }, vertexLayer).textContent = name;
    }
  }
  return svg;
}

function legend(answer) {
  const kwq = new Set(answer.query.keywords).size;
  const div = document.createElement('div');
  div.className = 'legend';
  const add = (html) => { const s = document.createElement('span'); s.innerHTML = html; div.appendChild(s); };
  add('query keywords carried:');
  const seen = new Set();
  for (let c = 0; c <= kwq; ++c) {
    const s = shade(c, kwq);
    if (seen.has(s)) continue;
    seen.add(s);
    add(`<span class="swatch" style="background:${FILL[s]}"></span> ${c}`);
  }
  // One sample line per trussness step in use, as community_dot's legend.
  const levels = [...new Set(answer.edges.map((e) => e[2]))].sort((a, b) => a - b);
  if (levels.length > 0) {
    const tmin = levels[0], tmax = levels[levels.length - 1];
    add('&middot; edge trussness:');
    let last = -1;
    for (const t of levels) {
      const step = tmax > tmin ? Math.floor(((t - tmin) * 4) / (tmax - tmin)) : 2;
      if (step === last && t !== tmax) continue;
      last = step;
      const width = tmax > tmin ? 0.6 + ((t - tmin) * 3) / (tmax - tmin) : 1.5;
      add(`<svg width="22" height="8"><line x1="1" y1="4" x2="21" y2="4" stroke="${STROKE[step]}" ` +
          `stroke-width="${width.toFixed(1)}"/></svg> ${t}`);
    }
  }
  const names = answer.query.keyword_names || [];
  const list = answer.query.keywords.map((k, i) => (names[i] ? `${names[i]} (${k})` : String(k)));
  add('&middot; keywords: ' + list.map(escapeHtml).join(', '));
  return div;
}

function escapeHtml(s) {
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));
}

function panel(method, answer) {
  const div = document.createElement('section');
  div.className = 'answer';
  div.dataset.method = method;
  const h = document.createElement('h2');
  h.textContent = `${method}: ${answer.vertices.length} vertices`;
  div.appendChild(h);
  const facts = document.createElement('dl');
  facts.className = 'facts';
  const fact = (k, v) => {
    const dt = document.createElement('dt'); dt.textContent = k;
    const dd = document.createElement('dd'); dd.textContent = v;
    facts.append(dt, dd);
  };
  fact('size', answer.vertices.length);
  fact('edges', answer.edges.length);
  fact('k', answer.k);
  fact('keyword score', answer.score.toFixed(3));
  fact('query distance', answer.querydist);
  fact('seconds', answer.seconds.toFixed(5));
  div.appendChild(facts);
  if (answer.warning) {
    const w = document.createElement('p');
    w.className = 'warning';
    w.textContent = 'warning: ' + answer.warning;
    div.appendChild(w);
  }
  div.appendChild(draw(answer));
  div.appendChild(legend(answer));
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([JSON.stringify(answer, null, 1)], { type: 'application/json' }));
  a.download = `community-${method}.json`;
  a.className = 'download';
  a.textContent = 'download the answer as JSON';
  div.appendChild(a);
  return div;
}

async function search(event) {
  event.preventDefault();
  const vertices = items($('vertices').value), keywords = items($('keywords').value);
  const methods = [$('method').value];
  if ($('compare').value && $('compare').value !== methods[0]) methods.push($('compare').value);
  history.replaceState(null, '', '#' + new URLSearchParams({
    vertices: $('vertices').value, keywords: $('keywords').value, method: $('method').value,
    compare: $('compare').value,
  }).toString());
  setStatus('asking\u2026', true);
  $('search').disabled = true;
  try {
    const answers = await Promise.all(methods.map((method) => ask({ vertices, keywords, method })));
    const main = $('answers');
    main.replaceChildren(...answers.map((a, i) => panel(methods[i], a)));
    setStatus(methods.map((m, i) => `${m}: ${answers[i].vertices.length} vertices`).join(', '), true);
  } catch (e) {
    setStatus(e.message, false);
  } finally {
    $('search').disabled = false;
  }
}

// Completion of the last name being typed, from the service's name tables.
function complete(input, list, kind) {
  let pending = 0;
  input.addEventListener('input', async () => {
    const all = input.value.split(',');
    const part = all[all.length - 1].trim();
    if (part.length < 2 || /^\d+$/.test(part)) return;
    const mine = ++pending;
    const res = await fetch(`/api/names?kind=${kind}&part=${encodeURIComponent(part)}`);
    if (!res.ok || mine !== pending) return;
    const head = all.slice(0, -1).map((s) => s.trim()).filter((s) => s).join(', ');
    const options = (await res.json()).names.map(([, name]) => {
      const o = document.createElement('option');
      o.value = head ? `${head}, ${name}` : name;
      return o;
    });
    list.replaceChildren(...options);
  });
}

async function start() {
  $('query-form').addEventListener('submit', search);
  try {
    const res = await fetch('/api/health');
    health = await res.json();
    $('graph-info').textContent =
      `${health.vertices} vertices, ${health.edges} edges, ${health.keywords} keywords, ` +
      `largest trussness ${health.maxtruss}`;
    if (health.vertex_names) {
      $('vertices').placeholder = 'names or ids, separated by commas';
      complete($('vertices'), $('vertex-list'), 'vertex');
    }
    if (health.keyword_names) {
      $('keywords').placeholder = 'names or ids, separated by commas';
      complete($('keywords'), $('keyword-list'), 'keyword');
    }
    document.body.dataset.ready = 'yes';
    // A link to "#vertices=..&keywords=..&method=..&compare=.." asks at once.
    const wanted = new URLSearchParams(location.hash.slice(1));
    for (const field of ['vertices', 'keywords', 'method', 'compare'])
      if (wanted.has(field)) $(field).value = wanted.get(field);
    if (wanted.has('vertices') && wanted.has('keywords')) $('search').click();
  } catch (e) {
    $('graph-info').textContent = 'the service does not answer: ' + e.message;
  }
}

start();
