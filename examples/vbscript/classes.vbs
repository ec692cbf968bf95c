' A class and an object graph: accounts kept in a Dictionary, each with an owner object.
' Try: stop on "Transfer" (a breakpoint in the method), open the locals and expand
' Me, the accounts Dictionary and an account's Owner; evaluate "bank.Item(""bob"").Balance".

Option Explicit

Class Person
    Public Name
    Public City
End Class

Class Account
    Public Owner
    Private mBalance

    Private Sub Class_Initialize()
        mBalance = 0
    End Sub

    Public Property Get Balance()
        Balance = mBalance
    End Property

    Public Sub Deposit(amount)
        mBalance = mBalance + amount
    End Sub

    Public Sub Transfer(amount, target)
        mBalance = mBalance - amount
        target.Deposit amount
    End Sub
End Class

Function NewAccount(name, city, opening)
    Dim p, acc
    Set p = New Person
    p.Name = name
    p.City = city
    Set acc = New Account
    Set acc.Owner = p
    acc.Deposit opening
    Set NewAccount = acc
End Function

Dim bank, key
Set bank = CreateObject("Scripting.Dictionary")
bank.Add "alice", NewAccount("Alice", "Lyon", 120)
bank.Add "bob", NewAccount("Bob", "Oslo", 30)

WScript.Echo "Alice pays Bob 50"
bank.Item("alice").Transfer 50, bank.Item("bob")

For Each key In bank.Keys
    WScript.Echo bank.Item(key).Owner.Name & " (" & bank.Item(key).Owner.City & "): " & bank.Item(key).Balance
Next
