// A loop worth a conditional breakpoint: primes below 200 by trial division. Try: a
// breakpoint on the "count++" line with the condition "n == 101", or a pass count of 20.

var count = 0;
var last = 0;
for (var n = 2; n < 200; n++) {
    var prime = true;
    for (var d = 2; d * d <= n; d++) {
        if (n % d == 0) {
            prime = false;
            break;
        }
    }
    if (prime) {
        count++;
        last = n;
    }
}
WScript.Echo("There are " + count + " primes below 200; the largest is " + last);
