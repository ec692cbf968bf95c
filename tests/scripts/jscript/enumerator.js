// Enumerator over a script array, and the objects built into the engine.
var e = new Enumerator([1, "two", 3]), seen = [];
for (; !e.atEnd(); e.moveNext()) seen.push(e.item());
print(seen.join("|"), e.item()); // expect: 1|two|3 undefined
e.moveFirst();
print(e.atEnd(), e.item()); // expect: false 1
var empty = new Enumerator();
print(empty.atEnd()); // expect: true
try { new Enumerator({}); } catch (err) { print(err.message); } // expect: Object not a collection
try { new VBArray([1]); } catch (err) { print(err.number & 0xFFFF); } // expect: 5013
print(typeof ActiveXObject, typeof GetObject, typeof Enumerator, typeof VBArray); // expect: function function function function
