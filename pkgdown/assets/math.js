/* Typesets the page's math with KaTeX: the \(...\) and $$...$$ that pkgdown
   writes for \eqn and \deqn in the help pages, and the \(...\) and \[...\]
   that pandoc writes in the guide. */
document.addEventListener("DOMContentLoaded", function () {
  renderMathInElement(document.body, {
    delimiters: [
      { left: "$$", right: "$$", display: true },
      { left: "\\[", right: "\\]", display: true },
      { left: "\\(", right: "\\)", display: false }
    ],
    // Code and the output of examples are never math.
    ignoredTags: ["script", "noscript", "style", "textarea", "pre", "code", "option"],
    throwOnError: false
  });
});
