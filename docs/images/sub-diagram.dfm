object Shop: TForm
  Left = 0
  Top = 0
  ClientWidth = 560
  ClientHeight = 250
  object Order: TStateMachine
    Left = 0
    Top = 0
    Width = 280
    Height = 250
    State = Checkout
    Options = [soInteractive, soVerifyTransitions]
    object Browse: TStateStart
      Left = 20
      Top = 20
      Width = 81
      Height = 41
      Hint = 'Browse'
      DefaultTransition = Checkout
    end
    object Checkout: TStateSubmachine
      Left = 20
      Top = 90
      Width = 121
      Height = 81
      Hint = 'Checkout'
      DefaultTransition = Shipped
      Submachine = Payment
    end
    object Shipped: TStateStop
      Left = 180
      Top = 110
      Width = 81
      Height = 41
      Hint = 'Shipped'
    end
  end
  object Payment: TStateMachine
    Left = 280
    Top = 0
    Width = 280
    Height = 250
    State = Charge
    Options = [soInteractive, soVerifyTransitions]
    object Address: TStateStart
      Left = 20
      Top = 20
      Width = 81
      Height = 41
      Hint = 'Address'
      DefaultTransition = Charge
    end
    object Charge: TStateNode
      Left = 20
      Top = 100
      Width = 81
      Height = 41
      Hint = 'Charge card'
      DefaultTransition = Paid
    end
    object Paid: TStateStop
      Left = 170
      Top = 100
      Width = 81
      Height = 41
      Hint = 'Paid'
    end
  end
end
