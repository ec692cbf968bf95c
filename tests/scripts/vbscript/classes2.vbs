' Property Set, default members with arguments, Me, With nesting, class arrays
Class Node
  Public Value
  Private children_(3)
  Private count_
  Private Sub Class_Initialize : count_ = 0 : End Sub
  Public Sub Add(n)
    Set children_(count_) = n
    count_ = count_ + 1
  End Sub
  Public Default Property Get Child(i)
    Set Child = children_(i)
  End Property
  Public Property Get Count : Count = count_ : End Property
  Private parent_
  Public Property Set Parent(p) : Set parent_ = p : End Property
  Public Property Get Parent : Set Parent = parent_ : End Property
  Public Function Describe()
    Describe = Me.Value & "(" & count_ & ")"
  End Function
End Class
Set root = New Node
root.Value = "root"
For i = 1 To 3
  Set c = New Node
  c.Value = "c" & i
  Set c.Parent = root
  root.Add c
Next
WScript.Echo root.Count, root(1).Value, root.Child(2).Parent.Value ' expect: 3 c2 root
WScript.Echo root.Describe()                      ' expect: root(3)
With root
  With .Child(0)
    .Value = "first"
  End With
  WScript.Echo .Child(0).Value                     ' expect: first
End With
Set x = root
WScript.Echo x Is root, x Is root(0), IsObject(root(0)) ' expect: True False True
Class Holder
  Public Items
  Private Sub Class_Initialize
    Items = Array(1, 2, 3)
  End Sub
End Class
Set h = New Holder
h.Items(1) = 20
WScript.Echo h.Items(1), UBound(h.Items)           ' expect: 20 2
On Error Resume Next
x = root.Missing
WScript.Echo Err.Number                            ' expect: 438
Err.Clear
Set y = New Undefined
WScript.Echo Err.Number, Err.Description           ' expect: 506 Class not defined: 'Undefined'
Err.Clear
root.Value = New Node
WScript.Echo Err.Number                            ' expect: 450
