// Opens every page of the built site in headless Chromium, at a desktop's
// width and at a phone's (390 x 844), and fails on what a reader would
// meet: a console error, a request that fails or leaves the site, an image
// that does not load or has no alt text, a page without the site's icon, an
// internal link to a page or anchor that is not there, a range of numbers
// written with "--" in place of an en dash, a paragraph of a
// help page that ends in mid-sentence or an empty one, a page wider than
// the phone, a displayed equation that does not scroll in its own box, a
// menu that does not open or fit on the phone, a 404 page that does not
// load its styles or links at a nested address, a search for a word of a
// long section that does not open a page holding it, and a search without
// results that leaves the page.  And on what a phone or a laptop shows
// badly: a number in a table's cell or a help topic (?robScale) broken
// across lines at 390 px, a number with a point after its digits; a figure
// whose smallest text is under 9 CSS px at 390 px, or whose text overlaps
// other text or a legend's key or is cut (FIGURES_JSON, from
// site/figures.R); a caption cut at its box's
// edge; an article's table that scrolls at 1280 px; menu bar text under
// 4.5:1 contrast; a help page with a section after See also; a search that
// offers a section twice, whose suggestions leave the window at 1024 to
// 1440 px, or that opens a section without the word in view; "No results
// found" styled as a link.  Saves a full-page screenshot of every page at
// both widths (SHOTS_DIR/desktop, SHOTS_DIR/phone) for a person to look at.
//
//   node site/check-site.mjs DOCS_DIR SHOTS_DIR FIGURES_JSON
//
// The site is served from DOCS_DIR on 127.0.0.1, on a free port the system
// picks, under /ostiv/ rather than at the server's root, as a static host
// may serve it: a link or script path that starts from the host's root
// fails here as it would there.  An address under the folder that names no
// file gets 404.html with status 404, as such a host answers.  Where the
// site was built for an address (DESCRIPTION's URL; 404.html's <base> is
// then that address), it is served under that address's folder, and
// requests for the address itself are answered from DOCS_DIR.  Chromium is Debian's (/usr/bin/chromium, or $CHROMIUM), driven by
// playwright-core over the DevTools protocol; nothing is downloaded.

import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

const [docsArg, shotsArg, figuresArg] = process.argv.slice(2);
if (!docsArg || !shotsArg || !figuresArg) {
  console.error("usage: node site/check-site.mjs DOCS_DIR SHOTS_DIR FIGURES_JSON");
  process.exit(2);
}
// What site/figures.R measured of each figure the package draws: its
// width in inches, its smallest text in points, the words that overlap and
// those cut at its edge.
const figures = JSON.parse(fs.readFileSync(figuresArg, "utf8"));
const docs = path.resolve(docsArg);
const shots = path.resolve(shotsArg);
fs.mkdirSync(shots, { recursive: true });

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".css": "text/css", ".json": "application/json", ".png": "image/png",
  ".svg": "image/svg+xml", ".jpg": "image/jpeg", ".gif": "image/gif",
  ".woff": "font/woff", ".woff2": "font/woff2", ".ttf": "font/ttf", ".eot": "application/vnd.ms-fontobject",
  ".xml": "application/xml", ".txt": "text/plain; charset=utf-8", ".yml": "text/plain; charset=utf-8",
};

// The file a URL path names under docs/, or null; a directory serves its
// index.html, as a static host does.
function fileFor(urlPath) {
  let rel;
  try { rel = decodeURIComponent(urlPath); } catch { return null; }
  const file = path.join(docs, path.normalize(rel));
  if (file !== docs && !file.startsWith(docs + path.sep)) return null;
  let stat;
  try { stat = fs.statSync(file); } catch { return null; }
  if (stat.isDirectory()) {
    const index = path.join(file, "index.html");
    return fs.existsSync(index) ? index : null;
  }
  return stat.isFile() ? file : null;
}

// The site's own address, if it was built for one: 404.html's <base>.
const page404 = path.join(docs, "404.html");
const baseHref = fs.existsSync(page404) &&
  (fs.readFileSync(page404, "utf8").match(/<base href="([^"]*)"/) || [])[1];
const siteUrl = baseHref && /^https?:\/\//.test(baseHref) ? baseHref : null;
const base = (siteUrl ? new URL(siteUrl).pathname : "/ostiv/").replace(/\/$/, "");
// The file a URL path names, under base/ alone.
function siteFile(urlPath) {
  return urlPath.startsWith(base + "/") ? fileFor(urlPath.slice(base.length)) : null;
}

// What the host answers for a path: the file, else 404.html (under the
// site's folder) or a bare "not found", each with status 404.
function answer(urlPath) {
  const file = siteFile(urlPath);
  if (file) return { status: 200, file };
  if (urlPath.startsWith(base + "/") && fs.existsSync(page404)) return { status: 404, file: page404 };
  return { status: 404, file: null };
}
const typeOf = (file) => types[path.extname(file)] || "application/octet-stream";

const server = http.createServer((req, res) => {
  const { status, file } = answer(new URL(req.url, "http://127.0.0.1").pathname);
  if (!file) {
    res.writeHead(status, { "content-type": "text/plain" });
    res.end("not found");
    return;
  }
  res.writeHead(status, { "content-type": typeOf(file) });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const site = origin + base;

// Every page of the site.
function htmlFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) return htmlFiles(p);
    return e.name.endsWith(".html") ? [p] : [];
  });
}
const pages = htmlFiles(docs).map((f) => "/" + path.relative(docs, f).split(path.sep).join("/")).sort();

const problems = [];
const problem = (where, what) => problems.push(`${where}: ${what}`);

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  // Chromium refuses to start as root with its sandbox on, and the check
  // may run as root (CI does); it only opens this site's own pages.  As
  // any other user the sandbox stays on.
  args: [...(process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : []), "--disable-dev-shm-usage"],
});
const desktop = { width: 1280, height: 900 };
const phone = { width: 390, height: 844 };

// Nothing may be fetched from outside the site: such a request is
// stopped here and counted, so that the check also holds offline.  The
// site's own address, where it has one, is answered from DOCS_DIR.
let current = "(no page)";
// The address of a page opened on purpose where there is none: its 404 is
// expected.
let missingAddress = null;
async function newContext(options) {
  const context = await browser.newContext(options);
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(site + "/") || url.startsWith("data:") || url.startsWith("blob:")) {
      return route.continue();
    }
    if (siteUrl && url.startsWith(siteUrl)) {
      const { status, file } = answer(new URL(url).pathname);
      return file ? route.fulfill({ status, path: file, contentType: typeOf(file) })
                  : route.fulfill({ status, body: "not found" });
    }
    problem(current, `request outside the site: ${url}`);
    return route.abort();
  });
  return context;
}
const inSite = (url) => url.startsWith(site + "/") || (siteUrl && url.startsWith(siteUrl));

function watch(page) {
  page.on("console", (msg) => {
    if (msg.type() === "error" && !(missingAddress && /status of 404/.test(msg.text()) &&
                                    msg.location().url === missingAddress)) {
      problem(current, `console error: ${msg.text()}`);
    }
  });
  page.on("pageerror", (err) => problem(current, `script error: ${err.message}`));
  page.on("requestfailed", (req) => {
    if (!inSite(req.url())) return;  // counted by the route above
    // A request cut short as the page is left (a font, the search index)
    // is no fault; a missing file fails with its status, above.
    if (req.failure()?.errorText === "net::ERR_ABORTED") return;
    problem(current, `request failed: ${req.url()} (${req.failure()?.errorText})`);
  });
  page.on("response", (res) => {
    if (res.status() >= 400 && res.url() !== missingAddress) {
      problem(current, `HTTP ${res.status()} for ${res.url()}`);
    }
  });
}

const context = await newContext({ viewport: desktop });
const page = await context.newPage();
watch(page);

// A screenshot's file: the page's path, "/" as "_".
const shotOf = (kind, p) => path.join(shots, kind, p.replace(/^\//, "").replace(/\//g, "_") + ".png");
fs.mkdirSync(path.join(shots, "desktop"), { recursive: true });
fs.mkdirSync(path.join(shots, "phone"), { recursive: true });
const helpPage = (p) => /^\/reference\/(?!index\.html$)[^/]+\.html$/.test(p);

// The figure an image shows, as site/figures.R names it, or null for an
// image the package does not draw: a vignette's ARTICLE_files/figure-html/
// LABEL-i.png is ARTICLE/LABEL-i, bench/per-call.png is bench/per-call, and
// the README's man/figures/README-LABEL.png (reference/figures/ on the
// site) is the first figure of that chunk of a vignette, copied
// (tools/guide).
function figureOf(src) {
  const file = new URL(src).pathname;
  let m = file.match(/\/([^/]+)_files\/figure-html\/([^/]+)\.png$/);
  if (m) return `${m[1]}/${m[2]}`;
  if (/\/bench\/per-call\.png$/.test(file)) return "bench/per-call";
  m = file.match(/\/(?:man|reference)\/figures\/README-([^/]+)\.png$/);
  if (m) return Object.keys(figures).find((k) => k.endsWith(`/${m[1]}-1`)) || `README-${m[1]}`;
  return null;
}
// The smallest text a reader sees on a figure, in CSS px: its points over
// 72 give inches of the figure, shown at the image's width over the
// figure's.  Below 9 px it cannot be read.
const minTextPx = 9;
const figureText = (fig, shownWidth) => fig.min_pt / 72 * shownWidth / fig.width_in;
// Figures of the page as shown: their measure, the width shown.
const shownFigures = (pg) => pg.evaluate(() => [...document.querySelectorAll("main img")]
  .map((img) => ({ src: img.src, width: img.getBoundingClientRect().width })));
const figureProblems = new Set();

// Captions cut at the edge of a box that scrolls or hides what overflows:
// each caption's box must lie inside every such box around it, and hold
// its text.
const cutCaptions = (pg) => pg.evaluate(() => {
  const cut = [];
  for (const c of document.querySelectorAll("main caption, main .caption, main figcaption")) {
    const r = c.getBoundingClientRect();
    if (r.width === 0) continue;
    let clipped = c.scrollWidth > c.clientWidth + 1;
    for (let a = c.parentElement; a && a !== document.body && !clipped; a = a.parentElement) {
      if (getComputedStyle(a).overflowX === "visible") continue;
      const b = a.getBoundingClientRect();
      if (r.left < b.left - 1 || r.right > b.right + 1) clipped = true;
    }
    if (clipped) cut.push(c.textContent.replace(/\s+/g, " ").trim().slice(0, 60));
  }
  return cut;
});

// Text of the menu bar against its background: WCAG's contrast of at
// least 4.5:1 for text of its size.
const lowContrast = (pg) => pg.evaluate(() => {
  const rgb = (c) => (c.match(/[\d.]+/g) || []).map(Number);
  const lum = ([r, g, b]) => {
    const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
  };
  const background = (e) => {
    for (; e; e = e.parentElement) {
      const c = rgb(getComputedStyle(e).backgroundColor);
      if (c.length === 3 || (c.length === 4 && c[3] > 0)) return c.slice(0, 3);
    }
    return [255, 255, 255];
  };
  const low = [];
  for (const e of document.querySelectorAll(".navbar *")) {
    const own = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
    const r = e.getBoundingClientRect();
    if (!own || r.width === 0 || getComputedStyle(e).visibility === "hidden") continue;
    const a = lum(rgb(getComputedStyle(e).color)), b = lum(background(e));
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < 4.5) low.push(`"${e.textContent.trim().slice(0, 30)}" ${ratio.toFixed(2)}:1`);
  }
  return low;
});

const ids = new Map();    // page path -> ids of its elements (and a[name])
const links = [];         // [from page, absolute URL]
for (const p of pages) {
  current = p;
  const res = await page.goto(site + p, { waitUntil: "networkidle", timeout: 60000 });
  if (!res || !res.ok()) problem(p, `page did not load (${res && res.status()})`);
  const seen = await page.evaluate(() => ({
    ids: [...document.querySelectorAll("[id], a[name]")].map((e) => e.id || e.getAttribute("name")),
    links: [...document.querySelectorAll("a[href]")].map((a) => a.href),
    // A help page's examples, as pkgdown ran them: output, figures, errors.
    examples: document.getElementById("ref-examples") ? {
      output: document.querySelectorAll("#ref-examples ~ * .r-out, #ref-examples ~ * .r-plt").length,
      errors: document.querySelectorAll(".r-err").length,
    } : null,
    brokenImages: [...document.images]
      .filter((img) => !img.complete || img.naturalWidth === 0)
      .map((img) => img.getAttribute("src")),
    noAlt: [...document.images]
      .filter((img) => !(img.getAttribute("alt") || "").trim())
      .map((img) => img.getAttribute("src")),
    icon: document.querySelector('link[rel~="icon"]')?.href || null,
    // Ranges of numbers in the text (not in code) with "--" for a dash.
    hyphens: (() => {
      const main = document.querySelector("main");
      if (!main) return [];
      const copy = main.cloneNode(true);
      copy.querySelectorAll("pre, code").forEach((e) => e.remove());
      return copy.textContent.match(/\d+--\d+/g) || [];
    })(),
    // Paragraphs of the page's text: what each says, and what follows it.
    // A paragraph may end without a stop where a list, table or code
    // follows that it introduces ("... and the columns" before a list).
    paragraphs: [...document.querySelectorAll("main p")].map((el) => ({
      text: el.textContent.replace(/\s+/g, " ").trim(),
      empty: !el.textContent.trim() && !el.querySelector("img, svg, .katex"),
      next: el.nextElementSibling ? el.nextElementSibling.tagName : "",
    })),
  }));
  ids.set(p, new Set(seen.ids));
  for (const src of seen.brokenImages) problem(p, `image does not load: ${src}`);
  for (const src of seen.noAlt) problem(p, `image without alt text: ${src}`);
  for (const href of seen.links) links.push([p, href]);
  for (const range of seen.hyphens) problem(p, `a range written with "--", not an en dash: ${range}`);
  if (helpPage(p)) {
    if (!seen.examples) problem(p, "help page without examples");
    else if (!seen.examples.output) problem(p, "examples show no output");
    if (seen.examples && seen.examples.errors) problem(p, `${seen.examples.errors} examples stop with an error`);
  }
  const empty = seen.paragraphs.filter((q) => q.empty).length;
  if (empty) problem(p, `${empty} empty paragraphs`);
  if (helpPage(p)) {
    for (const q of seen.paragraphs) {
      if (q.empty || /[.:;!?]["'\u2019\u201d)\]]*$/.test(q.text) || /^(DL|UL|OL|TABLE|PRE|DIV)$/.test(q.next)) continue;
      problem(p, `paragraph ends in mid-sentence: "...${q.text.slice(-60)}"`);
    }
  }
  // The site's icon: named by the page, and there.
  if (!seen.icon) problem(p, "no icon (link rel=icon)");
  else {
    const icon = await page.evaluate(async (href) => {
      const r = await fetch(href);
      return { ok: r.ok, type: r.headers.get("content-type") || "" };
    }, seen.icon);
    if (!icon.ok || !/^image\//.test(icon.type)) problem(p, `icon does not load: ${seen.icon}`);
  }
  // Figures: each of the package's is measured, and none has text that
  // overlaps other text.
  for (const f of await shownFigures(page)) {
    const name = figureOf(f.src);
    if (!name) continue;
    if (!figures[name]) problem(p, `figure ${name}: site/figures.R did not measure its text`);
    else {
      const found = [...new Set(figures[name].overlaps)].map((o) => `text overlaps: ${o}`)
        .concat([...new Set(figures[name].cut || [])].map((w) => `text cut at its edge: "${w}"`));
      for (const f of found) {
        const what = `figure ${name}: ${f}`;
        if (!figureProblems.has(what)) { figureProblems.add(what); problem(p, what); }
      }
    }
  }
  for (const c of await cutCaptions(page)) problem(p, `caption cut at its box's edge: "${c}..."`);
  for (const c of await lowContrast(page)) problem(p, `menu bar text of low contrast: ${c}`);
  // An article's tables fit its column on a desktop, rather than hide a
  // column behind a scroll bar.
  if (/^\/articles\/(?!index\.html$)/.test(p)) {
    const hidden = await page.evaluate(() => [...document.querySelectorAll("main table")]
      .filter((t) => t.scrollWidth > t.clientWidth + 1)
      .map((t) => `${(t.querySelector("caption") || t.querySelector("th") || t).textContent.trim().slice(0, 50)} (${t.scrollWidth} px in ${t.clientWidth})`));
    for (const t of hidden) problem(p, `table scrolls at ${desktop.width} px: ${t}`);
  }
  // A help page ends with See also, then Examples: no section after them.
  if (helpPage(p)) {
    const order = await page.evaluate(() => [...document.querySelectorAll("main h2")].map((h) => h.id));
    const at = order.indexOf("see-also");
    const after = at < 0 ? [] : order.slice(at + 1).filter((id) => id !== "ref-examples");
    if (after.length) problem(p, `section after "See also": ${after.join(", ")}`);
  }
  await page.screenshot({ path: shotOf("desktop", p), fullPage: true });
}

// Every help page is in the reference index.
const indexed = new Set(links.filter(([from]) => from === "/reference/index.html")
  .map(([, href]) => new URL(href).pathname.slice(base.length)));
for (const p of pages) {
  if (helpPage(p) && !indexed.has(p)) {
    problem("/reference/index.html", `no entry for ${p}`);
  }
}

// Internal links: the target must be a file of the site and, for an
// anchor, an element of the page it names.
let linksChecked = 0;
for (const [from, href] of links) {
  const url = new URL(href);
  if (url.origin !== origin) continue;
  linksChecked++;
  const file = siteFile(url.pathname);
  if (!file) {
    problem(from, `broken link: ${url.pathname}${url.hash}`);
    continue;
  }
  const target = "/" + path.relative(docs, file).split(path.sep).join("/");
  const anchor = decodeURIComponent(url.hash.slice(1));
  if (anchor && ids.has(target) && !ids.get(target).has(anchor)) {
    problem(from, `broken anchor: ${target}#${anchor}`);
  }
}

// A sitemap, where there is one, names pages of the site by absolute
// address (the address it was built for).
const sitemap = path.join(docs, "sitemap.xml");
if (fs.existsSync(sitemap)) {
  const locs = [...fs.readFileSync(sitemap, "utf8").matchAll(/<loc>([^<]*)<\/loc>/g)].map((m) => m[1]);
  if (locs.length === 0) problem("/sitemap.xml", "no addresses");
  for (const loc of locs) {
    if (!siteUrl || !loc.startsWith(siteUrl)) problem("/sitemap.xml", `not an address of the site: ${loc}`);
    else if (!fileFor("/" + loc.slice(siteUrl.length))) problem("/sitemap.xml", `no such page: ${loc}`);
  }
}

// The sidebar's table of contents (toc.js) and the math (KaTeX) are built
// by scripts when a page loads: look that they were.
async function expectIn(p, what, selector, atLeast) {
  current = p;
  await page.goto(site + p, { waitUntil: "networkidle" });
  const n = await page.locator(selector).count();
  if (n < atLeast) problem(p, `${what}: ${n} of ${selector}, expected at least ${atLeast}`);
}
await expectIn("/articles/which-estimator.html", "table of contents", "#toc a.nav-link", 5);
// The figures that pkgdown takes from outside man/figures and vignettes/
// only with tools/site's help, and the guide's own.
await expectIn("/BENCHMARKS.html", "the benchmark figure", 'main img[src$="bench/per-call.png"]', 1);
await expectIn("/index.html", "the README's figures", "main img", 2);
// Each article of the guide with figures shows every one of them.
for (const [p, n] of [["/articles/ostiv.html", 1], ["/articles/which-estimator.html", 2],
                      ["/articles/how-sure.html", 2]]) {
  await expectIn(p, "the guide's figures", 'main img[src*="figure-html/"]', n);
}
await expectIn("/reference/robLoc.html", "typeset math", ".katex", 3);
if (await page.locator(".katex-error").count() > 0) {
  problem("/reference/robLoc.html", "math that KaTeX could not read");
}

// Search: open page p, type the query into the search box and wait for
// the suggestions; returns the record of each (its path and section id),
// or null when none shows.
async function suggest(p, query) {
  await page.goto(site + p, { waitUntil: "networkidle" });
  await page.locator("#search-input").click();
  await page.locator("#search-input").pressSequentially(query, { delay: 20 });
  try {
    await page.locator(".aa-suggestion").first().waitFor({ timeout: 10000 });
  } catch {
    return null;
  }
  // Let the suggestions for the whole query settle.
  await page.waitForTimeout(300);
  return page.locator(".aa-suggestion").evaluateAll((els) =>
    els.map((el) => {
      // autocomplete.js keeps each suggestion's record on its element, as JSON.
      const datum = window.jQuery(el).data("aaDatum");
      const r = (typeof datum === "string" ? JSON.parse(datum) : datum) || {};
      return { path: r.path, id: r.id, title: r.title };
    }));
}
// Chooses suggestion i and waits for the page it opens; returns its path
// under the site and its anchor.
async function choose(i) {
  const before = page.url();
  await Promise.all([page.waitForURL((u) => u.href !== before, { timeout: 15000 }).catch(() => {}),
                     page.locator(".aa-suggestion").nth(i).click()]);
  await page.waitForLoadState("networkidle");
  const url = new URL(page.url());
  return { path: url.pathname.slice(base.length), hash: decodeURIComponent(url.hash.slice(1)) };
}

// A result's link must hold from every depth: search for robLocScale from
// the home page and from pages one level down, and follow the suggestion
// for its help page.
const searchFrom = ["/index.html", "/reference/index.html", "/articles/ostiv.html"];
for (const p of searchFrom) {
  current = `${p} (search)`;
  const found = await suggest(p, "robLocScale");
  if (!found) {
    problem(current, 'a search for "robLocScale" shows no results');
    continue;
  }
  const hit = found.findIndex((s) => typeof s.path === "string" && /(^|\/)reference\/robLocScale\.html$/.test(s.path));
  if (hit < 0) {
    problem(current, `a search for "robLocScale" does not find its page (results: ${found.map((s) => s.path).join(", ")})`);
    continue;
  }
  const landed = await choose(hit);
  const title = await page.locator("h1").first().textContent().catch(() => "");
  if (landed.path !== "/reference/robLocScale.html" || !/robLocScale|group/i.test(title || "")) {
    problem(current, `the search result for robLocScale leads to ${landed.path} ("${(title || "").trim()}")`);
  }
}

// Each section is one result, however many of its pieces match: for words
// that many pieces hold, no page and section is offered twice.
const manyPieces = ["Slurm", "future", "robScale"];
for (const word of manyPieces) {
  current = `search for "${word}"`;
  const found = await suggest("/index.html", word);
  if (!found) { problem(current, "no results"); continue; }
  const count = new Map();
  for (const s of found) count.set(`${s.path}#${s.id}`, (count.get(`${s.path}#${s.id}`) || 0) + 1);
  const repeated = [...count].filter(([, n]) => n > 1);
  if (repeated.length) {
    problem(current, `${found.length - count.size} of ${found.length} results repeat a section: ` +
            repeated.map(([k, n]) => `${k} (${n} times)`).join(", "));
  }
}

// The suggestions lie inside the window, from a small laptop to a wide
// screen, and no title is cut at their box's edge.
for (const width of [1024, 1280, 1440]) {
  current = `search at ${width} px`;
  await page.setViewportSize({ width, height: 900 });
  if (!(await suggest("/index.html", "Slurm"))) { problem(current, "no results"); continue; }
  const box = await page.evaluate(() => {
    const menu = document.querySelector(".aa-dropdown-menu");
    const r = menu.getBoundingClientRect();
    return { left: r.left, right: r.right, window: document.documentElement.clientWidth,
             cut: [...menu.querySelectorAll(".aa-suggestion")].filter((e) => e.scrollWidth > e.clientWidth + 1).length };
  });
  if (box.left < 0 || box.right > box.window + 0.5) {
    problem(current, `the suggestions run from ${Math.round(box.left)} to ${Math.round(box.right)} px, outside the window's ${box.window}`);
  }
  if (box.cut) problem(current, `${box.cut} suggestions cut at the box's edge`);
}
await page.setViewportSize(desktop);

// A search that finds nothing says so, and choosing that line, with the
// mouse or with Enter, leaves the reader where they are.
for (const p of ["/index.html", "/reference/robScale.html"]) {
  for (const how of ["click", "Enter"]) {
    current = `${p} (search without results, ${how})`;
    const query = "qxzvjwkq";
    const found = await suggest(p, query);
    const shown = await page.locator(".aa-suggestion").first().textContent().catch(() => "");
    if (!found || found.length !== 1 || !/no results/i.test(shown || "")) {
      problem(current, `a search for "${query}" does not say "No results found" (${shown})`);
      continue;
    }
    // Said in plain text: not in the colour of a link, nor with a link's
    // pointer.
    const look = await page.evaluate(() => {
      const probe = document.createElement("a");
      probe.href = "#";
      document.querySelector("main").appendChild(probe);
      const link = getComputedStyle(probe).color;
      probe.remove();
      const s = document.querySelector(".aa-suggestion");
      return { pointer: getComputedStyle(s).cursor === "pointer",
               linkColoured: [s, ...s.querySelectorAll("*")].some((e) => e.textContent.trim() && getComputedStyle(e).color === link) };
    });
    if (how === "click" && (look.pointer || look.linkColoured)) {
      problem(current, `"No results found" looks like a link (${[look.pointer && "pointer", look.linkColoured && "link colour"].filter(Boolean).join(", ")})`);
    }
    const before = page.url();
    if (how === "click") await page.locator(".aa-suggestion").first().click();
    else await page.locator("#search-input").press("Enter");
    await page.waitForTimeout(1500);
    await page.waitForLoadState("networkidle");
    if (page.url() !== before) problem(current, `choosing "No results found" leaves the page for ${page.url()}`);
  }
}

// Every word is found, the words of long sections too: pkgdown's search
// ranks a match the lower the longer its record, and hides the low ones.
// From the sections with the most text on the whole site, take words that
// stand in the second half of the section and not in its first, and that
// few sections have (so that a result for this section is among those
// shown); a search for each must offer the section's page, open it at the
// section, and the page must hold the word.  pkgdown leaves its stop words
// (and, the, between, ...) out of the index: those are not taken.
const stopWords = new Set(("against between through during before after above below again further " +
  "because ourselves yourself yourselves himself herself itself themselves should would could").split(" "));
const sections = [];
for (const p of pages.filter((q) => q !== "/404.html")) {
  await page.goto(site + p, { waitUntil: "networkidle" });
  const found = await page.evaluate(() => {
    // The text of each section in main, without its subsections and code.
    return [...document.querySelectorAll("main div.section, main section")].map((sec) => {
      const heading = sec.querySelector("h1, h2, h3, h4");
      const id = sec.id || (heading && heading.id) || "";
      const copy = sec.cloneNode(true);
      copy.querySelectorAll("div.section, section, pre, .katex, script").forEach((e) => e.remove());
      copy.querySelectorAll("h1, h2, h3, h4").forEach((e) => e.remove());
      return { id, text: copy.textContent.replace(/\s+/g, " ").trim() };
    }).filter((s) => s.id && s.text);
  });
  for (const s of found) sections.push({ page: p, ...s });
}
const wordsOf = (text) => (text.toLowerCase().match(/[a-z]{7,}/g) || []).filter((w) => !stopWords.has(w));
const sectionsWith = new Map();
for (const s of sections) for (const w of new Set(wordsOf(s.text))) sectionsWith.set(w, (sectionsWith.get(w) || 0) + 1);
const longest = [...sections].sort((a, b) => b.text.length - a.text.length).slice(0, 6);
const queries = [];
for (const s of longest) {
  const half = Math.floor(s.text.length / 2);
  const first = new Set(wordsOf(s.text.slice(0, half)));
  const late = [...new Set(wordsOf(s.text.slice(half)))]
    .filter((w) => !first.has(w) && sectionsWith.get(w) <= 3);
  if (late.length === 0) {
    problem(`${s.page}#${s.id}`, "no word of the section's second half to search for");
    continue;
  }
  // The last such word and one from the middle of the list.
  for (const w of new Set([late[late.length - 1], late[Math.floor(late.length / 2)]])) {
    queries.push({ ...s, word: w });
  }
}
for (const q of queries) {
  current = `search for "${q.word}" (${q.page}#${q.id}, ${q.text.length} characters)`;
  const found = await suggest("/index.html", q.word);
  const hit = found ? found.findIndex((s) => s.path === q.page && s.id === q.id) : -1;
  if (hit < 0) {
    problem(current, `not found in its section (results: ${found ? found.map((s) => `${s.path}#${s.id}`).join(", ") : "none"})`);
    continue;
  }
  const landed = await choose(hit);
  const holds = await page.evaluate(([id, word]) => {
    const el = document.getElementById(id);
    const sec = el && (el.closest("div.section, section") || el);
    return { page: document.querySelector("main").textContent.toLowerCase().includes(word),
             section: !!sec && sec.textContent.toLowerCase().includes(word) };
  }, [landed.hash, q.word]);
  if (landed.path !== q.page || landed.hash !== q.id || !holds.page || !holds.section) {
    problem(current, `the result opens ${landed.path}#${landed.hash}, which does not hold the word there`);
    continue;
  }
  // The word is marked and in view on landing, not a screen or more below
  // the section's heading.
  await page.waitForTimeout(1000);
  const seen = await page.evaluate(([id, word]) => {
    const sec = document.getElementById(id).closest("div.section, section") || document.getElementById(id);
    const marks = [...sec.querySelectorAll("mark")].filter((m) => m.textContent.toLowerCase().includes(word));
    const inView = marks.some((m) => { const r = m.getBoundingClientRect(); return r.top >= 0 && r.bottom <= window.innerHeight; });
    return { marks: marks.length, inView, top: marks.length ? Math.round(marks[0].getBoundingClientRect().top) : null };
  }, [landed.hash, q.word]);
  if (!seen.marks) problem(current, "the word is not marked in its section on landing");
  else if (!seen.inView) problem(current, `the word is not in view on landing (first mark at ${seen.top} px, window ${desktop.height} px)`);
}

// The 404 page, as a host serves it for an address that is not there, at
// the site's top and deeper: its styles and scripts load (any request that
// fails is counted by watch()), and every link of its menu is a page of
// the site.
for (const missing of ["/no-such-page.html", "/reference/robscale.html", "/reference/deeper/no-such-page.html"]) {
  current = `${missing} (404 page)`;
  missingAddress = site + missing;
  const res = await page.goto(missingAddress, { waitUntil: "networkidle" });
  const seen = await page.evaluate(() => ({
    title: document.title,
    styles: [...document.querySelectorAll('link[rel="stylesheet"]')].map((l) => ({
      // A sheet of another origin (the site's own address, answered here
      // from DOCS_DIR) hides its rules: that it is there says it loaded.
      href: l.href, loaded: !!l.sheet && (() => { try { return l.sheet.cssRules.length > 0; } catch { return true; } })(),
    })),
    navbar: getComputedStyle(document.querySelector(".navbar") || document.body).display,
    menu: [...document.querySelectorAll(".navbar a[href]")].map((a) => a.href),
  }));
  missingAddress = null;
  if (!res || res.status() !== 404 || !/not found/i.test(seen.title)) {
    problem(current, `the host did not answer with the 404 page (${res && res.status()}, "${seen.title}")`);
    continue;
  }
  for (const s of seen.styles) if (!s.loaded) problem(current, `style does not load: ${s.href}`);
  if (seen.navbar !== "flex") problem(current, `the menu bar has no Bootstrap style (display: ${seen.navbar})`);
  for (const href of seen.menu) {
    const url = new URL(href);
    const local = siteUrl && href.startsWith(siteUrl) ? new URL(href.slice(siteUrl.length), site + "/") : url;
    if (local.origin === origin && !siteFile(local.pathname)) problem(current, `menu link to no page: ${url.pathname}`);
  }
}

// Phones: at 390 x 844 no page is wider than the screen, a displayed
// equation wider than the page scrolls in its own box, and the menu opens
// and fits.  A full-page screenshot of each.
const mobile = await newContext({ viewport: phone, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
const small = await mobile.newPage();
watch(small);
for (const p of pages) {
  current = `${p} (390 px)`;
  await small.goto(site + p, { waitUntil: "networkidle" });
  const fit = await small.evaluate(() => ({
    width: document.documentElement.scrollWidth,
    // The widest elements past the right edge, to say what is too wide.
    wide: [...document.querySelectorAll("body *")]
      .filter((e) => e.getBoundingClientRect().right > window.innerWidth + 0.5 && !e.closest("pre"))
      .slice(0, 3).map((e) => `${e.tagName.toLowerCase()}${e.className ? "." + String(e.className).split(" ")[0] : ""}`),
    equations: [...document.querySelectorAll(".katex-display")].map((e) => ({
      scrolls: e.scrollWidth <= e.clientWidth + 1 || /auto|scroll/.test(getComputedStyle(e).overflowX),
      right: e.getBoundingClientRect().right,
      text: (e.querySelector("annotation") || e).textContent.slice(0, 40),
    })),
  }));
  if (fit.width > phone.width) problem(current, `page ${fit.width} px wide (${fit.wide.join(", ")})`);
  for (const e of fit.equations) {
    if (!e.scrolls || e.right > phone.width + 0.5) problem(current, `displayed equation runs off the screen: ${e.text}`);
  }
  // A number, in a table's cell, and a help topic named in the text
  // (?robScale) lie on one line: the line may break around them, never
  // inside.  A number in a table has no point after its digits (4384.).
  const broken = await small.evaluate(() => {
    const found = [];
    const lines = (range) => new Set([...range.getClientRects()].filter((r) => r.width > 0)
      .map((r) => Math.round(r.top / 4))).size;
    const scan = (root, pattern, what) => {
      const walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let n = walk.nextNode(); n; n = walk.nextNode()) {
        if (n.parentElement.closest("pre, script, .katex")) continue;
        for (const m of n.textContent.matchAll(pattern)) {
          const range = document.createRange();
          range.setStart(n, m.index);
          range.setEnd(n, m.index + m[0].length);
          if (lines(range) > 1) found.push(`${what} "${m[0]}"`);
        }
      }
    };
    const number = /(?:\b[A-Za-z]\w{0,2} ?[=<>\u2264\u2265] ?)?[\u2212+-]?\d(?:[\d,.]*\d)?%?/g;
    for (const cell of document.querySelectorAll("main td, main th")) scan(cell, number, "number");
    const main = document.querySelector("main");
    if (main) {
      // A topic's text may be split over elements (<span>?robScale</span>):
      // the text of main, then each match mapped back to its nodes.
      const walk = document.createTreeWalker(main, NodeFilter.SHOW_TEXT);
      const nodes = [];
      let text = "";
      for (let n = walk.nextNode(); n; n = walk.nextNode()) {
        if (n.parentElement.closest("pre, script, .katex")) continue;
        nodes.push([n, text.length]);
        text += n.textContent;
      }
      const at = (i) => { let k = nodes.length - 1; while (k > 0 && nodes[k][1] > i) k--; return [nodes[k][0], i - nodes[k][1]]; };
      for (const m of text.matchAll(/(?<![\w\/?=&.])\?[A-Za-z][\w.]*\w/g)) {
        const range = document.createRange();
        range.setStart(...at(m.index));
        range.setEnd(...at(m.index + m[0].length - 1));
        range.setEnd(range.endContainer, range.endOffset + 1);
        if (lines(range) > 1) found.push(`topic "${m[0]}"`);
      }
    }
    const trailing = [...document.querySelectorAll("main td")].map((c) => c.textContent.trim())
      .filter((t) => /^\d[\d,]*\.$/.test(t));
    return { found, trailing };
  });
  if (broken.found.length) {
    problem(current, `${broken.found.length} breaks inside a number or topic: ${[...new Set(broken.found)].slice(0, 8).join(", ")}`);
  }
  if (broken.trailing.length) problem(current, `numbers with a point after their digits: ${[...new Set(broken.trailing)].slice(0, 5).join(", ")}`);
  for (const c of await cutCaptions(small)) problem(current, `caption cut at its box's edge: "${c}..."`);
  for (const f of await shownFigures(small)) {
    const name = figureOf(f.src);
    const fig = name && figures[name];
    if (!fig || !fig.min_pt || f.width === 0) continue;
    const px = figureText(fig, f.width);
    if (px < minTextPx) {
      problem(current, `figure ${name}: its smallest text ("${fig.smallest}", ${fig.min_pt.toFixed(1)} pt of ${fig.width_in.toFixed(2)} in) ` +
              `is ${px.toFixed(1)} px shown ${Math.round(f.width)} px wide, under ${minTextPx}`);
    }
  }
  await small.screenshot({ path: shotOf("phone", p), fullPage: true });
  // The menu: the toggler opens it, every entry is on the screen.
  const toggler = small.locator(".navbar-toggler");
  if (!(await toggler.isVisible())) {
    problem(current, "no menu button");
    continue;
  }
  await toggler.click();
  try {
    await small.locator(".navbar-collapse.show:not(.collapsing)").waitFor({ timeout: 5000 });
    await small.waitForTimeout(400);
  } catch {
    problem(current, "the menu does not open");
    continue;
  }
  const menu = await small.evaluate(() => ({
    width: document.documentElement.scrollWidth,
    entries: [...document.querySelectorAll(".navbar-collapse .nav-link, .navbar-collapse input")]
      .map((e) => { const r = e.getBoundingClientRect(); return { text: e.textContent.trim() || e.id, left: r.left, right: r.right, shown: r.width > 0 && r.height > 0 }; }),
  }));
  if (menu.width > phone.width) problem(current, `with the menu open the page is ${menu.width} px wide`);
  if (menu.entries.length < 4) problem(current, `the open menu shows ${menu.entries.length} entries`);
  for (const e of menu.entries) {
    if (!e.shown || e.left < 0 || e.right > phone.width + 0.5) problem(current, `menu entry off the screen: ${e.text}`);
  }
}
await mobile.close();

await browser.close();
server.close();

console.log(`check-site: ${pages.length} pages at ${desktop.width} and ${phone.width} px, ${linksChecked} internal links, ` +
            `search from ${searchFrom.length} pages and for ${queries.length} words of the ${longest.length} longest sections; ` +
            `screenshots in ${shots}`);
if (problems.length) {
  console.log(problems.join("\n"));
  console.log(`check-site: ${problems.length} problems`);
  process.exit(1);
}
console.log("check-site: no problems");
