// Where the canvas changes size, GLUT calls the reshape handler and repaints, as it does when a
// desktop window is resized. Emscripten's GLUT only notices the sizes it sets itself, and a
// canvas that changes size loses its picture.
(function () {
  var canvas = Module['canvas'];
  new MutationObserver(function () {
    if (canvas.width > 0 && canvas.height > 0) {
      _glutReshapeWindow(canvas.width, canvas.height);
    }
  }).observe(canvas, { attributes: true, attributeFilter: ['width', 'height'] });
})();
