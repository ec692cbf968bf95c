// orvaldbg --batch on a page: the console debugger opens it in a headless Chromium,
// drives it with the same commands as a cscript host, and leaves it running when it quits.
