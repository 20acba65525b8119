object Order: TOrder
  Left = 0
  Top = 0
  ClientWidth = 300
  ClientHeight = 780
  object Main: TStateMachine
    Left = 0
    Top = 0
    Width = 300
    Height = 250
    State = Begin
    Options = [soVerifyTransitions]
    object Begin: TStateStart
      Left = 10
      Top = 10
      Width = 69
      Height = 41
      DefaultTransition = Checkout
      Connectors = (
        0
        0)
    end
    object Checkout: TStateSubmachine
      Left = 10
      Top = 80
      Width = 105
      Height = 73
      Hint = 'Check out'
      DefaultTransition = Finish
      Submachine = CheckoutDiagram
      Connectors = (
        0
        0)
    end
    object Finish: TStateStop
      Left = 10
      Top = 190
      Width = 69
      Height = 41
    end
  end
  object CheckoutDiagram: TStateMachine
    Left = 0
    Top = 258
    Width = 300
    Height = 250
    Options = [soVerifyTransitions]
    object PayStart: TStateStart
      Left = 10
      Top = 10
      Width = 69
      Height = 41
      DefaultTransition = Charge
      Connectors = (
        0
        0)
    end
    object Charge: TStateNode
      Left = 10
      Top = 70
      Width = 69
      Height = 41
      Hint = 'Charge the card'
      DefaultTransition = Verify
      Connectors = (
        0
        0)
    end
    object Verify: TStateSubmachine
      Left = 120
      Top = 70
      Width = 105
      Height = 73
      DefaultTransition = Paid
      Submachine = VerifyDiagram
      History = True
      Connectors = (
        0
        0)
    end
    object Paid: TStateStop
      Left = 10
      Top = 190
      Width = 69
      Height = 41
    end
  end
  object VerifyDiagram: TStateMachine
    Left = 0
    Top = 516
    Width = 300
    Height = 250
    Options = [soVerifyTransitions]
    object CheckStart: TStateStart
      Left = 10
      Top = 10
      Width = 69
      Height = 41
      DefaultTransition = Check
      Connectors = (
        0
        0)
    end
    object Check: TStateNode
      Left = 10
      Top = 70
      Width = 69
      Height = 41
      DefaultTransition = Checked
      Connectors = (
        0
        0)
    end
    object Checked: TStateStop
      Left = 10
      Top = 190
      Width = 69
      Height = 41
    end
  end
end
