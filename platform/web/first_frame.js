// GLUT draws the program's first picture as soon as the program has started, instead of in the
// next animation frame, and the canvas, hidden until then (shell.html), is shown with it:
// - the frame that shows the picture need not wait for the drawing, most of the work that is
//   left once the page has arrived;
// - the browser paints the canvas first with the picture in it. Chromium counts no first paint at
//   all for a page whose WebGL canvas it painted before the program drew into it, since WebGL's
//   later frames reach the screen without the page being painted again.
// Every later repaint waits for a frame, as GLUT has it.
(function () {
  var requestFrame = Browser.requestAnimationFrame;
  var started = false;
  Browser.requestAnimationFrame = function (callback) {
    if (started) {
      requestFrame(callback);
    } else {
      addOnPostRun(callback);
    }
  };
  addOnPostRun(function () {
    started = true;
    Module['canvas'].style.visibility = 'visible';
  });
})();
