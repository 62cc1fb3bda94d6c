// Where the page cannot draw, it says why in words, in place of the canvas: without WebGL, the
// program is not started at all; when the program stops with an error of its own, it says so.
(function () {
  // Shows the words and hides the canvas.
  function cannotDraw(why) {
    var message = document.getElementById('message');
    message.textContent = 'This browser cannot draw the rosette: ' + why;
    message.hidden = false;
    document.getElementById('frame').hidden = true;
  }

  Module['canvas'] = document.getElementById('canvas');
  Module['onAbort'] = function () { cannotDraw('the program stopped with an error.'); };

  // The program's own uncaught errors end it: those thrown in this page's script or in its
  // WebAssembly. A browser's notice (such as a ResizeObserver loop) carries no error, and an error
  // of another script names that script; the program goes on drawing after either.
  window.addEventListener('error', function (event) {
    var page = location.href.replace(/#.*/, '');
    var stack = (event.error && event.error.stack) || '';
    if (event.error == null || (event.filename != page && stack.indexOf(page) < 0 && !/wasm-function/.test(stack))) {
      return;
    }
    cannotDraw('the program stopped with an error (' + event.message + ').');
    event.preventDefault();
  });

  // The page has made the canvas's WebGL context as it loaded (shell.html), where it could.
  if (!Module['preinitializedWebGLContext']) {
    cannotDraw('it needs WebGL, which is turned off or not available here.');
    Module['instantiateWasm'] = function () { return {}; };
  }
})();
