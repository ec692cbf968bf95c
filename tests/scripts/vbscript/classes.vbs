Class Counter
  Private count_
  Public Name
  Private Sub Class_Initialize
    count_ = 0
    Name = "c"
  End Sub
  Private Sub Class_Terminate
    WScript.Echo "terminate " & Name
  End Sub
  Public Sub Increment(by)
    count_ = count_ + by
  End Sub
  Public Property Get Count
    Count = count_
  End Property
  Public Property Let Count(v)
    If v < 0 Then Err.Raise 5
    count_ = v
  End Property
  Public Default Function Describe()
    Describe = Name & "=" & count_
  End Function
  Function Self()
    Set Self = Me
  End Function
End Class
Dim c
Set c = New Counter
c.Increment 2
c.Increment 3
WScript.Echo c.Count         ' expect: 5
c.Count = 10
WScript.Echo c.Count         ' expect: 10
c.Name = "first"
WScript.Echo c               ' expect: first=10
WScript.Echo c.Describe()    ' expect: first=10
WScript.Echo TypeName(c)     ' expect: Counter
WScript.Echo c.Self Is c     ' expect: True
With c
  .Increment 1
  WScript.Echo .Count        ' expect: 11
End With
Set c = Nothing              ' expect: terminate first
WScript.Echo IsObject(c), c Is Nothing ' expect: True True
Sub Scope()
  Dim local
  Set local = New Counter
  local.Name = "local"
End Sub
Scope                        ' expect: terminate local
Dim d : Set d = New Counter
On Error Resume Next
WScript.Echo d.count_
WScript.Echo Err.Number      ' expect: 438
Err.Clear
d.Count = -1
WScript.Echo Err.Number      ' expect: 5
On Error GoTo 0
d.Name = "end"
' expect: terminate end
