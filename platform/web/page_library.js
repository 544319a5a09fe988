// Functions of Emscripten's JavaScript library that SDL's browser audio calls but does not declare
// (emcc --js-library): the game calls orvane_keep_audio_functions once, which pulls them in.
mergeInto(LibraryManager.library, {
  orvane_keep_audio_functions__deps: ['$autoResumeAudioContext', '$dynCall'],
  orvane_keep_audio_functions: function () {},
});
