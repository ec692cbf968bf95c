// A constructor with methods on its prototype and an object graph: a small family tree.
// Try: stop in Person.prototype.describe (or add a "debugger;" line) and expand "this",
// its parent and the children array in the locals; evaluate "family.length".

function Person(name, born, parent) {
    this.name = name;
    this.born = born;
    this.parent = parent || null;
    this.children = [];
    if (parent) {
        parent.children.push(this);
    }
}

Person.prototype.describe = function () {
    var text = this.name + " (" + this.born + ")";
    if (this.parent) {
        text += ", child of " + this.parent.name;
    }
    return text + ", " + this.children.length + " children";
};

var ada = new Person("Ada", 1950);
var ben = new Person("Ben", 1975, ada);
var cleo = new Person("Cleo", 1978, ada);
var dan = new Person("Dan", 2004, ben);
var family = [ada, ben, cleo, dan];

for (var i = 0; i < family.length; i++) {
    WScript.Echo(family[i].describe());
}
