// SDL's inline JavaScript calls these library functions without naming them, so nothing pulls
// them into the page; this entry does.
mergeInto(LibraryManager.library, {
  toyfront_sdl_needs__deps: ['$autoResumeAudioContext', '$dynCall'],
  toyfront_sdl_needs: function() {},
});
