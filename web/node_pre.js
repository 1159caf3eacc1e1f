// Runs before main in the node build. The program reads its KELVARA_* variables (the assets
// folder, the frame figures) from the environment, which Emscripten does not pass on by itself.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  for (var name in process.env)
    if (name.indexOf('KELVARA_') === 0) ENV[name] = process.env[name];
});
// Read from the disk: this Emscripten would hand node's fetch a file path, which it refuses.
Module.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'kelvara.wasm'));
