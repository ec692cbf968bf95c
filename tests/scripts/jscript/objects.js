// Objects, prototypes, property order, enumeration.
var o = { b: 1, a: 2, 10: "ten", "odd key": 3 };
o.c = 4;
var keys = [];
for (var k in o) keys.push(k);
print(keys.join()); // expect: b,a,10,odd key,c
delete o.a;
o.a = 5;
keys = [];
for (k in o) keys.push(k);
print(keys.join()); // expect: b,10,odd key,c,a
print(o.hasOwnProperty("b"), o.hasOwnProperty("toString"), "toString" in o); // expect: true false true
function Animal(name) { this.name = name; }
Animal.prototype.speak = function () { return this.name + " makes a sound"; };
function Dog(name) { Animal.call(this, name); }
Dog.prototype = new Animal();
Dog.prototype.constructor = Dog;
Dog.prototype.speak = function () { return this.name + " barks"; };
var d = new Dog("Rex");
print(d.speak(), d instanceof Dog, d instanceof Animal, Animal.prototype.isPrototypeOf(d)); // expect: Rex barks true true true
print(Animal.prototype.speak.call(d)); // expect: Rex makes a sound
var inherited = [];
for (k in d) inherited.push(k);
print(inherited.join()); // expect: name,constructor,speak
print(d.propertyIsEnumerable("name"), d.propertyIsEnumerable("speak")); // expect: true false
print(Object.prototype.toString.call([]), Object.prototype.toString.call(new Date(0)), String({})); // expect: [object Array] [object Date] [object Object]
var proto = { greet: "hi" };
function Make() {}
Make.prototype = proto;
var m = new Make();
print(m.greet); // expect: hi
proto.greet = "hello";
print(m.greet); // expect: hello
m.greet = "own";
print(m.greet, proto.greet); // expect: own hello
var n = new Object();
n["x y"] = 1;
print(n["x y"], new Object(5) + 1, typeof new Object("s")); // expect: 1 6 object
print(Math.PI === Math.PI, (Math.PI = 3) && Math.PI > 3); // expect: true true
var cnt = 0;
for (k in Math) cnt++;
print(cnt); // expect: 0
var box = new Number(5), sbox = new String("ab"), bbox = new Boolean(false);
print(typeof box, box + 1, sbox.length, sbox[1], bbox ? "truthy" : "falsy"); // expect: object 6 2 undefined truthy
var strKeys = [];
for (k in new String("xy")) strKeys.push(k);
print("[" + strKeys.join() + "]"); // expect: []
