object Nested: TNested
  Left = 0
  Top = 0
  ClientWidth = 500
  ClientHeight = 300
  object Main: TStateMachine
    Left = 0
    Top = 0
    Width = 250
    Height = 300
    State = Begin
    Options = [soInteractive, soVerifyTransitions]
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
      Hint = 'Checkout'
      OnEnterState = Entered
      OnExitState = Left
      DefaultTransition = Finish
      Submachine = Payment
      History = True
      Connectors = (
        0
        0)
    end
    object Finish: TStateStop
      Left = 10
      Top = 200
      Width = 69
      Height = 41
    end
  end
  object Payment: TStateMachine
    Left = 250
    Top = 0
    Width = 250
    Height = 300
    Options = [soVerifyTransitions]
    object PayStart: TStateStart
      Left = 10
      Top = 10
      Width = 69
      Height = 41
      OnEnterState = Entered
      DefaultTransition = Charge
      Connectors = (
        0
        0)
    end
    object Charge: TStateNode
      Left = 10
      Top = 80
      Width = 69
      Height = 41
      OnEnterState = Entered
      OnExitState = Left
      DefaultTransition = Paid
      Connectors = (
        0
        0)
    end
    object Paid: TStateStop
      Left = 10
      Top = 200
      Width = 69
      Height = 41
    end
  end
end
