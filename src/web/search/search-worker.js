// Appended to the search worker's module: the page's messages, answered in the order they came.
// {request, text} gets {request, answer, ms}; {forget} drops a twin. Messages that arrive before the
// module is ready wait for it.
(function () {
  const waiting = [];
  let ready = false;
  function handle(data) {
    if (data.forget !== undefined) {
      Module.ccall('tictactics_search_forget', null, ['number'], [data.forget]);
      return;
    }
    const start = performance.now();
    const answer = Module.ccall('tictactics_search', 'string', ['string'], [data.text]);
    postMessage({ request: data.request, answer: answer, ms: performance.now() - start });
  }
  self.onmessage = (e) => (ready ? handle(e.data) : waiting.push(e.data));
  const previous = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    if (previous) previous();
    ready = true;
    waiting.splice(0).forEach(handle);
  };
})();
