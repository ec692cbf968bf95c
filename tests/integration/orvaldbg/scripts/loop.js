var total = 0;
for (var i = 1; i <= 10; i++) {
    total = total + i;
}
WScript.Echo("total=" + total);
