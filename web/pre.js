// Runs inside the game's module before main. The player's data folder (/save) lives in IndexedDB: it is
// read in before the game starts, and every write is synced back (one sync at a time; a write during a
// sync brings another). If it cannot be read, nothing is ever synced back over what it holds.
Module.preRun = Module.preRun || [];
// The navigation library (made ready by page.js, beside this download) before main.
Module.preRun.push(() => {
  if (!Module.campNavReady) return;
  addRunDependency('camp-navigation');
  Module.campNavReady.then(() => removeRunDependency('camp-navigation'), (err) => {
    console.error('web: the navigation library did not load (' + err + ')');
    Module.onAbort && Module.onAbort('the navigation library did not load');
  });
});
Module.preRun.push(() => {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('camp-save');
  FS.syncfs(true, (err) => {
    if (err) {
      Module.campSaveUnreadable = true;
      console.error('web: cannot read the saved game from the browser storage (' + err + '); nothing will be written over it');
    }
    removeRunDependency('camp-save');
  });
});

(() => {
  let syncing = false;
  let again = false;
  Module.campSyncSave = () => {
    if (Module.campSaveUnreadable) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.error('web: cannot write the saved game to the browser storage (' + err + ')');
      if (again) {
        again = false;
        Module.campSyncSave();
      } else if (!err && Module.onSaveStored) {
        Module.onSaveStored();
      }
    });
  };
})();
