object Form1: TForm
  ClientWidth = 400
  ClientHeight = 300
  OnShow = Form1.Show
  object Machine: TStateMachine
    Left = 0
    Top = 0
    Width = 400
    Height = 300
    Options = [soVerifyTransitions]
    OnChangeState = delete
    object Start: TStateStart
      Left = 10
      Top = 10
      Width = 60
      Height = 30
      DefaultTransition = D
    end
    object D: TStateBoolean
      Left = 100
      Top = 10
      Width = 60
      Height = 30
      TrueState = T
      FalseState = L1
    end
    object T: TStateTransition
      Left = 190
      Top = 10
      Width = 60
      Height = 30
      FromState = Start
      ToState = Far
    end
    object L1: TStateLink
      Left = 100
      Top = 60
      Width = 30
      Height = 30
      Destination = L2
    end
    object L2: TStateLink
      Left = 150
      Top = 60
      Width = 30
      Height = 30
      Destination = L1
    end
    object A: TStateNode
      Left = 110
      Top = 15
      Width = 20
      Height = 10
      DefaultTransition = A
    end
    object Lost: TStateNode
      Left = 500
      Top = 10
      Width = 60
      Height = 30
    end
    object Stop1: TStateStop
      Left = 370
      Top = 250
      Width = 60
      Height = 30
    end
  end
  object Other: TStateMachine
    Left = 0
    Top = 0
    Width = 100
    Height = 100
    object Far: TStateNode
      Left = 10
      Top = 10
      Width = 60
      Height = 30
      DefaultTransition = Start
    end
  end
end
