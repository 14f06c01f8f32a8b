// Opens every page of the built site in headless Chromium and fails on what
// a reader would meet: a console error, a request that fails or leaves the
// site, an image that does not load, an internal link to a page or anchor
// that is not there, and a search for "robLocScale" that does not lead to
// its help page.  Saves screenshots of the home page, a help page and the
// guide for a person to look at.
//
//   node site/check-site.mjs DOCS_DIR SHOTS_DIR
//
// The site is served from DOCS_DIR on 127.0.0.1, on a free port the system
// picks, under /ostiv/ rather than at the server's root, as a static host
// may serve it: a link or script path that starts from the host's root
// fails here as it would there.  Chromium is Debian's (/usr/bin/chromium, or $CHROMIUM), driven by
// playwright-core over the DevTools protocol; nothing is downloaded.

import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

const [docsArg, shotsArg] = process.argv.slice(2);
if (!docsArg || !shotsArg) {
  console.error("usage: node site/check-site.mjs DOCS_DIR SHOTS_DIR");
  process.exit(2);
}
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

const base = "/ostiv";
// The file a URL path names, under base/ alone.
function siteFile(urlPath) {
  return urlPath.startsWith(base + "/") ? fileFor(urlPath.slice(base.length)) : null;
}

const server = http.createServer((req, res) => {
  const file = siteFile(new URL(req.url, "http://127.0.0.1").pathname);
  if (!file) {
    res.writeHead(404, { "content-type": "text/plain" });
    res.end("not found");
    return;
  }
  res.writeHead(200, { "content-type": types[path.extname(file)] || "application/octet-stream" });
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
  // runs as root (CI does); it only opens this site's own pages.
  args: ["--no-sandbox", "--disable-dev-shm-usage"],
});
const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });

// Nothing may be fetched from outside the site: such a request is
// stopped here and counted, so that the check also holds offline.
let current = "(no page)";
await context.route("**/*", (route) => {
  const url = route.request().url();
  if (url.startsWith(site + "/") || url.startsWith("data:") || url.startsWith("blob:")) {
    return route.continue();
  }
  problem(current, `request outside the site: ${url}`);
  return route.abort();
});

function watch(page) {
  page.on("console", (msg) => {
    if (msg.type() === "error") problem(current, `console error: ${msg.text()}`);
  });
  page.on("pageerror", (err) => problem(current, `script error: ${err.message}`));
  page.on("requestfailed", (req) => {
    if (!req.url().startsWith(site + "/")) return;  // counted by the route above
    problem(current, `request failed: ${req.url()} (${req.failure()?.errorText})`);
  });
  page.on("response", (res) => {
    if (res.status() >= 400) problem(current, `HTTP ${res.status()} for ${res.url()}`);
  });
}

const page = await context.newPage();
watch(page);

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
  }));
  ids.set(p, new Set(seen.ids));
  for (const src of seen.brokenImages) problem(p, `image does not load: ${src}`);
  for (const href of seen.links) links.push([p, href]);
  if (/^\/reference\/(?!index\.html$)[^/]+\.html$/.test(p)) {
    if (!seen.examples) problem(p, "help page without examples");
    else if (!seen.examples.output) problem(p, "examples show no output");
    if (seen.examples && seen.examples.errors) problem(p, `${seen.examples.errors} examples stop with an error`);
  }
}

// Every help page is in the reference index.
const indexed = new Set(links.filter(([from]) => from === "/reference/index.html")
  .map(([, href]) => new URL(href).pathname.slice(base.length)));
for (const p of pages) {
  if (/^\/reference\/(?!index\.html$)[^/]+\.html$/.test(p) && !indexed.has(p)) {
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

// The sidebar's table of contents (toc.js) and the math (KaTeX) are built
// by scripts when a page loads: look that they were.
async function expectIn(p, what, selector, atLeast) {
  current = p;
  await page.goto(site + p, { waitUntil: "networkidle" });
  const n = await page.locator(selector).count();
  if (n < atLeast) problem(p, `${what}: ${n} of ${selector}, expected at least ${atLeast}`);
}
await expectIn("/articles/ostiv.html", "table of contents", "#toc a.nav-link", 5);
// The figures that pkgdown takes from outside man/figures and vignettes/
// only with tools/site's help, and the guide's own.
await expectIn("/BENCHMARKS.html", "the benchmark figure", 'main img[src$="bench/per-call.png"]', 1);
await expectIn("/index.html", "the README's figures", "main img", 2);
await expectIn("/articles/ostiv.html", "the guide's figures", 'main img[src*="figure-html/"]', 3);
await expectIn("/reference/robLoc.html", "typeset math", ".katex", 3);
if (await page.locator(".katex-error").count() > 0) {
  problem("/reference/robLoc.html", "math that KaTeX could not read");
}

// Search, from the home page and from pages one level down (a result's
// link must hold from every depth): type the name, find the suggestion
// that leads to the help page, follow it.
const searchFrom = ["/index.html", "/reference/index.html", "/articles/ostiv.html"];
for (const p of searchFrom) {
  current = `${p} (search)`;
  await page.goto(site + p, { waitUntil: "networkidle" });
  await page.locator("#search-input").click();
  await page.locator("#search-input").pressSequentially("robLocScale", { delay: 20 });
  try {
    await page.locator(".aa-suggestion").first().waitFor({ timeout: 10000 });
  } catch {
    problem(current, 'a search for "robLocScale" shows no results');
    continue;
  }
  const suggestions = page.locator(".aa-suggestion");
  const paths = await suggestions.evaluateAll((els) =>
    els.map((el) => {
      // autocomplete.js keeps each suggestion's record on its element, as JSON.
      const datum = window.jQuery(el).data("aaDatum");
      return (typeof datum === "string" ? JSON.parse(datum) : datum || {}).path;
    }));
  const hit = paths.findIndex((s) => typeof s === "string" && /(^|\/)reference\/robLocScale\.html$/.test(s));
  if (hit < 0) {
    problem(current, `a search for "robLocScale" does not find its page (results: ${paths.join(", ")})`);
    continue;
  }
  await Promise.all([page.waitForURL(/\/reference\/robLocScale\.html/, { timeout: 15000 }).catch(() => {}),
                     suggestions.nth(hit).click()]);
  await page.waitForLoadState("networkidle");
  const landed = new URL(page.url()).pathname;
  const title = await page.locator("h1").first().textContent().catch(() => "");
  if (landed !== base + "/reference/robLocScale.html" || !/robLocScale|group/i.test(title || "")) {
    problem(current, `the search result for robLocScale leads to ${landed} ("${(title || "").trim()}")`);
  }
}

// Screenshots for a person to look at.
const views = [["home.png", "/index.html"], ["reference-robLocScale.png", "/reference/robLocScale.html"],
               ["guide.png", "/articles/ostiv.html"]];
for (const [name, p] of views) {
  current = `${p} (screenshot)`;
  await page.goto(site + p, { waitUntil: "networkidle" });
  await page.screenshot({ path: path.join(shots, name), fullPage: false });
}

await browser.close();
server.close();

console.log(`check-site: ${pages.length} pages, ${linksChecked} internal links, ` +
            `search from ${searchFrom.length} pages; screenshots in ${shots}`);
if (problems.length) {
  console.log(problems.join("\n"));
  console.log(`check-site: ${problems.length} problems`);
  process.exit(1);
}
console.log("check-site: no problems");
