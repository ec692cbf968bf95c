// A runtime error: reading a property of something that is not there. Run it under the
// debugger (cscript //D) to stop at the failing line, or plainly to see the host's
// error message and exit code 1.

var settings = { window: { width: 640, height: 480 } };

function sizeOf(name) {
    var part = settings[name];
    return part.width + " x " + part.height;
}

WScript.Echo("window: " + sizeOf("window"));
WScript.Echo("dialog: " + sizeOf("dialog"));
WScript.Echo("This line is never reached");
