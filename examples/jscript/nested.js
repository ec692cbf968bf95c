// Nested functions: describe() calls area(), which calls square().
// Try: a breakpoint inside square(), then look at the call stack and step out.

function square(n) {
    return n * n;
}

function area(width, height) {
    var result = width * height;
    if (width === height) {
        result = square(width);
    }
    return result;
}

function describe(name, width, height) {
    var a = area(width, height);
    WScript.Echo(name + ": " + width + " x " + height + " = " + a);
}

WScript.Echo("Computing the areas of three rectangles");
describe("door", 2, 5);
describe("tile", 3, 3);
describe("field", 40, 25);
WScript.Echo("Done");
