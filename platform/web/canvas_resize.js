// The canvas's backing store follows its size on the screen in device pixels, so that the picture
// is sharp at any CSS size and device pixel ratio; where the canvas's width and height change (by
// that, or by the page), GLUT reshapes and repaints, as when a desktop window is resized.
// Emscripten's GLUT only notices the sizes it sets itself, and a canvas that changes size loses
// its picture.
(function () {
  var canvas = Module['canvas'];

  // Emscripten sets the canvas's backing store and drops its inline CSS width and height, which a
  // page may have set to size it; they are kept.
  var setCanvasSize = Browser.updateCanvasDimensions;
  Browser.updateCanvasDimensions = function (target, width, height) {
    var style = target.style;
    var kept = ['width', 'height'].map(function (name) {
      return [name, style.getPropertyValue(name), style.getPropertyPriority(name)];
    });
    setCanvasSize(target, width, height);
    kept.forEach(function (property) {
      if (property[1]) style.setProperty(property[0], property[1], property[2]);
    });
  };
  new MutationObserver(function () {
    if (canvas.width > 0 && canvas.height > 0) {
      _glutReshapeWindow(canvas.width, canvas.height);
    }
  }).observe(canvas, { 'attributes': true, 'attributeFilter': ['width', 'height'] });

  // The canvas's CSS size times the device pixel ratio. (A browser's device-pixel box is not used:
  // Chromium's emulation of another ratio leaves it in CSS pixels.)
  function fit() {
    var box = canvas.getBoundingClientRect();
    var width = Math.round(box.width * devicePixelRatio);
    var height = Math.round(box.height * devicePixelRatio);
    if (width > 0 && height > 0 && (canvas.width != width || canvas.height != height)) {
      canvas.width = width;
      canvas.height = height;
    }
  }

  // Fits again whenever the device pixel ratio changes (another screen, or the browser's zoom).
  function watchRatio() {
    window.matchMedia('(resolution: ' + devicePixelRatio + 'dppx)').addEventListener('change', function () {
      fit();
      watchRatio();
    }, { 'once': true });
  }

  // Once the program runs (before, its own glutInitWindowSize would set the size back) and its
  // first frame is on the screen: Chromium counts no paint at all of a WebGL canvas that is
  // resized before its first frame, and so cannot time the page's first picture.
  // The canvas then says so with its attribute data-fits-layout, for whoever lays the page out
  // and waits for the picture to follow (the page's tests).
  addOnPostRun(function () {
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        new ResizeObserver(fit).observe(canvas);
        watchRatio();
        canvas.setAttribute('data-fits-layout', '');
      });
    });
  });
})();
