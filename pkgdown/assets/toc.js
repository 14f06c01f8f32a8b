/* The table of contents in a page's sidebar: a list of links to the
   headings in $scope, two levels deep, written into $nav.  It offers the
   interface of bootstrap-toc, Toc.init({$nav, $scope}), which pkgdown.js
   calls; bootstrap-toc is in none of the package registries the site draws
   its scripts from, so the site carries this small version of it. */
(function (window) {
  "use strict";

  function headingText(el) {
    return el.getAttribute("data-toc-text") || el.textContent.trim();
  }

  // An id for a heading that has none, unique in the page.
  function newId(el) {
    var base = headingText(el).toLowerCase().replace(/[^a-z0-9]+/g, "-")
      .replace(/^-+|-+$/g, "") || "section";
    var id = base, i = 1;
    while (document.getElementById(id)) id = base + "-" + i++;
    return id;
  }

  function list() {
    return window.jQuery('<ul class="nav nav-pills flex-column"></ul>');
  }

  window.Toc = {
    init: function (opts) {
      var $ = window.jQuery;
      var $nav = opts.$nav, $scope = opts.$scope;
      if (!$nav || !$nav.length || !$scope) return;
      var headings = $scope.toArray().filter(function (el) {
        return !$(el).closest("[data-toc-skip]").length;
      });
      if (!headings.length) return;
      var level = function (el) { return Number(el.tagName.charAt(1)); };
      var top = Math.min.apply(null, headings.map(level));
      var $root = list(), $last = null;
      headings.forEach(function (el) {
        var depth = level(el) - top;
        if (depth > 1) return;
        if (!el.id) el.id = newId(el);
        var $item = $("<li></li>").append(
          $('<a class="nav-link"></a>').attr("href", "#" + el.id).text(headingText(el)));
        if (depth === 0 || !$last) {
          $root.append($item);
          $last = $item;
        } else {
          var $sub = $last.children("ul");
          if (!$sub.length) $sub = list().appendTo($last);
          $sub.append($item);
        }
      });
      $nav.append($root);
    }
  };
})(window);
