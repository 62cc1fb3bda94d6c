// Functions that run in the page, handed to a browser's driver (page.evaluate or WebDriver's
// execute): each waits on something the page does, looking again as the page gives cause, with
// a bound in milliseconds.

// In the page (or the <iframe> it is shown in): waits until the canvas shows the program's picture
// at the size the layout asks for, looking again after each frame the browser renders, and
// resolves to its picture, its sizes and what scrolls; within boundMs at the most, after which
// drawn is false. The program draws each frame whole, in one task, and a canvas that changes
// size loses its picture: a canvas whose backing store has the size asked for (within a device
// pixel, or the attributes) and that shows white and something else has been drawn at that size.
export function drawnCanvas(attributes, boundMs) {
  const iframe = document.querySelector('iframe');
  const view = iframe ? iframe.contentWindow : window;
  const root = view.document.documentElement;
  const canvas = view.document.getElementById('canvas');
  const read = () => {
    const box = canvas.getBoundingClientRect();
    const wanted = attributes || [box.width * view.devicePixelRatio, box.height * view.devicePixelRatio];
    const fitted = Math.abs(canvas.width - wanted[0]) <= 1 && Math.abs(canvas.height - wanted[1]) <= 1;
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
    let white = 0;
    let other = 0;
    for (let i = 0; i < pixels.length && !(white > 0 && other > 0); i += 4) {
      if (pixels[i] === 255 && pixels[i + 1] === 255 && pixels[i + 2] === 255) ++white;
      else ++other;
    }
    return {
      drawn: fitted && white > 0 && other > 0,
      backing: `${canvas.width}x${canvas.height}`,
      css: `${Math.round(box.width * 1000) / 1000}x${Math.round(box.height * 1000) / 1000}`,
      scroll: `${root.scrollWidth}x${root.scrollHeight}/${view.innerWidth}x${view.innerHeight}`,
    };
  };
  const start = performance.now();
  return new Promise((resolve) => {
    const look = () => {
      const now = read();
      if (now.drawn || performance.now() - start > boundMs) resolve({ ...now, png: canvas.toDataURL('image/png') });
      else requestAnimationFrame(look);
    };
    look();
  });
}

// In the page (or its <iframe>): resolves to true once the page says what is asked, learnt of
// from the changes to the element that says it, or to whether it says so after boundMs at the most:
//   'fits-layout'  the canvas follows a new layout: its resize observer is armed, which the page
//                  does two frames after its first picture (canvas_resize.js), and says with the
//                  canvas's attribute data-fits-layout; a layout changed before would be fitted over
//   'message'      the page shows words in place of the picture
export function pageSays(what, boundMs) {
  const iframe = document.querySelector('iframe');
  const page = iframe ? iframe.contentDocument : document;
  const [element, says, watch] = what === 'fits-layout'
    ? [page.getElementById('canvas'), (canvas) => canvas.hasAttribute('data-fits-layout'),
      { attributes: true, attributeFilter: ['data-fits-layout'] }]
    : [page.getElementById('message'), (message) => !message.hidden && message.textContent !== '',
      { attributes: true, childList: true, characterData: true, subtree: true }];
  return new Promise((resolve) => {
    if (says(element)) return resolve(true);
    const observer = new MutationObserver(() => {
      if (says(element)) {
        observer.disconnect();
        resolve(true);
      }
    });
    observer.observe(element, watch);
    setTimeout(() => {
      observer.disconnect();
      resolve(says(element));
    }, boundMs);
  });
}
