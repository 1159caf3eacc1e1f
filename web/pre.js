// Runs before main. The data folder (/data) lives in memory and is kept in the browser's
// storage (IndexedDB): copied in before the game starts, copied out after every write.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('kelvara-storage');
  FS.syncfs(true, function (err) {
    // No storage (a private window that refuses it): play on with what is in memory.
    if (err) err_('storage: the saved game could not be read (' + err + '); starting afresh');
    removeRunDependency('kelvara-storage');
  });
});

function err_(text) { (Module.printErr || console.warn)(text); }

// One copy at a time; a write during a copy asks for one more after it.
var kelvaraSyncing = false, kelvaraSyncAgain = false;
Module.kelvaraStorageSaves = 0;  // finished copies out, for the tests
Module.kelvaraStorageBusy = function () { return kelvaraSyncing || kelvaraSyncAgain; };
Module.kelvaraSyncStorage = function () {
  if (kelvaraSyncing) { kelvaraSyncAgain = true; return; }
  kelvaraSyncing = true;
  FS.syncfs(false, function (err) {
    kelvaraSyncing = false;
    if (err) err_('storage: the game could not be saved (' + err + ')');
    else Module.kelvaraStorageSaves++;
    if (kelvaraSyncAgain) { kelvaraSyncAgain = false; Module.kelvaraSyncStorage(); }
  });
};
